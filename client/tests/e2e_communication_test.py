"""Communication end to end: HalvexPPC starts it, it runs the update and the
feedback through WIRELET.dll against a content server on loopback, and
HalvexPPC records how each job ended.

One device for the whole sequence. Its data connection goes through a
relay of this test on 127.0.0.1 (the connection's HTTP proxy) to the
content server, so that the test can hold a download half-way or take the
server away. The sample catalog (samples/make_catalog.py) has one release
newer than the shipped definitions and a harmless removal tool signed with
the sample key, whose public half is the device's SigningKey.
"""

import http.client
import http.server
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from datetime import date, timedelta
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(REPO / "testsupport"))
sys.path.insert(0, str(REPO / "COMM" / "DLL" / "Wirelet" / "tests"))
sys.path.insert(0, str(REPO / "samples"))
import e2e  # noqa: E402
import halvex_device as dev  # noqa: E402
import device_connection  # noqa: E402
import device_ui  # noqa: E402
import make_catalog  # noqa: E402
from e2e_http_transport_test import ContentServer, NATIVE  # noqa: E402

DEFS = NATIVE / "bin" / "halvex-defs"
SCAN = NATIVE / "bin" / "halvex-scan"
UPDATE_TITLE = "Halvex Update"
FEEDBACK_TITLE = "Halvex Feedback"
COMM_CLASS = "MyFirstPPC"
UPDATE_COMMAND, FEEDBACK_COMMAND = 40012, 40090
START, UPDATE_BACK = 40007, 40008
SEND, FEEDBACK_BACK = 40012, 40013
NAME, TELEPHONE, MAIL, MESSAGE = 1002, 1036, 1038, 1040
SECOND_RELEASE = "2008020101"
BULK_RECORDS = 4000


class Relay:
    """An HTTP proxy on loopback that passes every request to the content
    server; in "stall" mode it sends half of a definition file and then
    holds the rest back until released."""

    def __init__(self, upstream_port, port=0):
        self.upstream = upstream_port
        self.mode = "pass"
        self.stalled = threading.Event()
        self.release = threading.Event()
        relay = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def relay(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                headers = {k: v for k, v in self.headers.items()
                           if k.lower() not in ("proxy-connection", "connection", "keep-alive")}
                upstream = http.client.HTTPConnection("127.0.0.1", relay.upstream, timeout=60)
                upstream.request(self.command, self.path, body=body, headers=headers)
                answer = upstream.getresponse()
                data = answer.read()
                self.send_response(answer.status)
                for key, value in answer.getheaders():
                    if key.lower() not in ("content-length", "connection", "transfer-encoding"):
                        self.send_header(key, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                download = answer.getheader("Content-Type", "").startswith("application/octet-stream")
                if relay.mode == "stall" and self.command == "POST" and download:
                    self.wfile.write(data[:len(data) // 2])
                    self.wfile.flush()
                    relay.stalled.set()
                    relay.release.wait(60)
                    self.close_connection = True
                    return
                self.wfile.write(data)
                upstream.close()

            do_GET = relay
            do_POST = relay

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


def communication_processes(device):
    """Process ids of Communication.exe in this device's Wine prefix."""
    prefix = str(Path(device) / "prefix").encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            cmdline = (entry / "cmdline").read_bytes()
            environ = (entry / "environ").read_bytes()
        except OSError:
            continue
        try:
            cwd = os.readlink(entry / "cwd").encode()
        except OSError:
            cwd = b""
        # Programs a Wine program starts may not carry WINEPREFIX; their
        # current folder is inside the device all the same.
        # Started by HalvexPPC its command line is the command word alone.
        named = b"Communication.exe" in cmdline or cmdline.rstrip(b"\0") in (b"DBUpdate", b"FeedBack")
        if named and (prefix in environ or cwd.startswith(str(device).encode())):
            found.append(int(entry.name))
    return found


def read_bmp32(path):
    """Width, height and top-down RGB rows of the 32-bit captures the
    screen check writes."""
    data = Path(path).read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if data[:2] != b"BM" or bits != 32 or width <= 0 or height == 0:
        raise AssertionError(f"{path} is not a 32-bit BMP")
    rows = []
    for y in range(abs(height)):
        row = data[offset + y * width * 4:offset + (y + 1) * width * 4]
        rows.append(bytes(b for i in range(0, len(row), 4) for b in (row[i + 2], row[i + 1], row[i])))
    if height > 0:
        rows.reverse()
    return width, abs(height), rows


class CommunicationEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="halvex-comm-"))
        cls.settings = make_catalog.make(cls.work, NATIVE, e2e.build_win())
        cls.catalog = cls.work / "catalog"
        cls.device = e2e.DeviceFixture()
        cls.dir = cls.device.dir
        cls.program = cls.device.program
        (cls.program / "Service.ini").write_text(cls.settings.read_text())
        (cls.program / "hxform.exe").write_bytes((e2e.build_win() / "testtools" / "hxform.exe").read_bytes())
        cls.newcomer = cls.dir / "root" / "My Documents" / "newcomer.bin"
        cls.newcomer.write_bytes((cls.work / "samples" / "newcomer.bin").read_bytes())
        cls.device.set_word0(e2e.FIRST_RUN, 0)
        cls.server = ContentServer(cls.work, "catalog", cls.settings, cls.catalog)
        cls.relay = Relay(cls.server.port)
        try:
            device_connection.clear_connections(cls.dir)
            device_connection.add_connection(cls.dir, "GPRS Internet", destination="internet",
                                             proxy=f"127.0.0.1:{cls.relay.port}")
            cls.device.start_halvex()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.relay.stop()
        cls.server.stop()
        cls.device.close()

    # ---- helpers ------------------------------------------------------------

    def detected(self, path):
        """True when the device's store detects the file (halvex-scan exit 1)."""
        run = subprocess.run([str(SCAN), "--all-files", "--store", str(self.program / "HalvexDB.cdb"), str(path)],
                             capture_output=True, text=True)
        self.assertIn(run.returncode, (0, 1), run.stdout + run.stderr)
        return run.returncode == 1

    def update_ini(self):
        path = self.program / "HalvexConfig" / "Update.ini"
        return bytes(b ^ 0x5A for b in path.read_bytes()).decode("utf-8", "replace")

    def log_since(self, count_before):
        log = self.device.log()
        return log[:len(log) - count_before]

    def open_view(self, command, title):
        self.assertTrue(device_ui.command(self.dir, command), "HalvexPPC took no command")
        self.assertTrue(device_ui.wait(self.dir, cls=COMM_CLASS, title=title, timeout_ms=20000),
                        f"Communication's {title} window did not show")

    def comm_command(self, title, command_id):
        self.assertTrue(device_ui.command(self.dir, command_id, cls=COMM_CLASS, title=title))

    def wait_gone(self, title, timeout_ms=60000):
        self.assertTrue(device_ui.wait(self.dir, cls=COMM_CLASS, title=title, timeout_ms=timeout_ms, gone=True),
                        f"Communication's {title} window stayed")

    def boxes(self, caption, button, until_gone, timeout=60):
        """Answers every question titled caption with button (and every
        message with OK) until the window titled until_gone has gone;
        returns the texts seen."""
        texts = []
        end = time.time() + timeout
        while time.time() < end:
            text = device_ui.text(self.dir, caption, timeout_ms=500)
            if text is not None and (device_ui.click(self.dir, caption, button, timeout_ms=500) or
                                     device_ui.click(self.dir, caption, "OK", timeout_ms=500)):
                texts.append(text)
                continue
            if device_ui.wait(self.dir, cls=COMM_CLASS, title=until_gone, timeout_ms=200, gone=True):
                return texts
        self.fail(f"{until_gone} did not end; boxes: {texts}")

    def fill_form(self, name="", telephone="", mail="", message=""):
        args = [FEEDBACK_TITLE, MESSAGE, message, NAME, name, TELEPHONE, telephone, MAIL, mail]
        code, out = dev.run_capture(self.dir, "hxform.exe", [str(a) for a in args])
        self.assertEqual(code, 0, out)

    def due_date(self):
        data = (self.program / "Config.dat").read_bytes()
        minute, hour, day, month, year = struct.unpack_from("<5H", data, 24)
        return date(year, month, day)

    # ---- the sequence (unittest runs the tests in name order) ----------------

    def test_1_update_started_from_halvex_brings_the_new_release(self):
        self.assertFalse(self.detected(self.newcomer), "the shipped definitions must not know the newcomer")
        log_before = len(self.device.log())
        self.open_view(UPDATE_COMMAND, UPDATE_TITLE)
        first = communication_processes(self.dir)
        # Asked again while it runs, HalvexPPC brings the same one forward.
        self.assertTrue(device_ui.command(self.dir, UPDATE_COMMAND))
        time.sleep(2)
        self.assertEqual(len(first), 1, "one Communication runs")
        self.assertEqual(communication_processes(self.dir), first)
        self.comm_command(UPDATE_TITLE, START)
        questions = self.boxes(UPDATE_TITLE, "Yes", UPDATE_TITLE)
        self.assertEqual(len(questions), 2, questions)  # the definitions, then the removal tool
        self.assertIn(make_catalog.RELEASE, questions[0])
        self.assertIn(make_catalog.TOOL, questions[1])

        self.assertTrue(self.detected(self.newcomer), "the new release detects the newcomer")
        self.assertIn(f"Locale-VirusDb-Version: {make_catalog.RELEASE}\r\n", self.update_ini())
        new_log = self.log_since(log_before)
        self.assertIn((111, "Updating succeeded"), new_log)
        self.assertIn((123, "Downloading succeeded"), new_log)
        self.assertEqual(self.due_date(), date.today() + timedelta(days=7))
        tools = self.program / "SpecialKillerDir"
        self.assertTrue((tools / f"{make_catalog.TOOL}.exe.ran").exists(), "the signed tool ran")
        self.assertFalse((self.program / "HalvexVirusDb" / "update.scrt").exists())

    def test_2_a_second_update_says_there_is_nothing_new(self):
        before = self.update_ini()
        log_before = len(self.device.log())
        self.open_view(UPDATE_COMMAND, UPDATE_TITLE)
        self.comm_command(UPDATE_TITLE, START)
        texts = self.boxes(UPDATE_TITLE, "No", UPDATE_TITLE)
        self.assertIn("Your virus definitions are up to date.", texts)
        self.assertEqual(self.update_ini(), before)
        self.assertNotIn((111, "Updating succeeded"), self.log_since(log_before))
        self.assertNotIn(" 13 ", " ".join(line for line in self.server.log_text().splitlines()[-6:]))

    def test_3_feedback_is_sent_with_the_form_texts(self):
        log_before = len(self.device.log())
        self.open_view(FEEDBACK_COMMAND, FEEDBACK_TITLE)
        self.fill_form(name="Ann", telephone="5551234", mail="ann@example.org", message="Scans are quick")
        self.comm_command(FEEDBACK_TITLE, SEND)
        # The service's thanks, and none of the form's refusals.
        self.assertEqual(self.boxes(FEEDBACK_TITLE, "OK", FEEDBACK_TITLE), ["Thank you for your feedback."])
        feedback = (self.catalog / "feedback.txt").read_text(encoding="utf-8", errors="replace")
        for text in ("Ann", "5551234", "ann@example.org", "Scans are quick"):
            self.assertIn(text, feedback)
        self.assertIn((115, " Feedback succeeded"), self.log_since(log_before))

    def test_4_feedback_refused_for_an_empty_message_and_a_bad_mail(self):
        self.open_view(FEEDBACK_COMMAND, FEEDBACK_TITLE)
        feedback = self.catalog / "feedback.txt"
        sent_before = feedback.read_text(errors="replace") if feedback.exists() else ""
        refusals = []
        for mail, message in (("ann@example.org", ""), ("ann@@example.org", "Hello")):
            self.fill_form(mail=mail, message=message)
            self.comm_command(FEEDBACK_TITLE, SEND)
            text = device_ui.text(self.dir, FEEDBACK_TITLE, timeout_ms=10000)
            self.assertIsNotNone(text, "no refusal shown")
            self.assertTrue(device_ui.click(self.dir, FEEDBACK_TITLE, "OK"))
            refusals.append(text)
        self.assertEqual(len(set(refusals)), 2, refusals)  # two different reasons
        self.comm_command(FEEDBACK_TITLE, FEEDBACK_BACK)
        self.assertTrue(device_ui.click(self.dir, FEEDBACK_TITLE, "Yes"))
        self.wait_gone(FEEDBACK_TITLE)
        self.assertEqual(feedback.read_text(errors="replace") if feedback.exists() else "", sent_before)

    def test_5_cancel_during_a_download_imports_nothing_half(self):
        release = self.catalog / "definitions" / SECOND_RELEASE
        release.mkdir(parents=True)
        lines = "".join(f"{(0x9E3779B1 * (i + 1)) & 0xFFFFFFFF:08X} {i & 0xFFFF:04X} Sample.Bulk.{i}\n"
                        for i in range(BULK_RECORDS))
        subprocess.run([str(DEFS), "--service-ini", str(self.settings), "write-script", "--out",
                        str(release / "bulk.scrt")], input=lines, text=True, check=True, capture_output=True)
        before = self.update_ini()
        log_before = len(self.device.log())
        self.relay.mode = "stall"
        try:
            self.open_view(UPDATE_COMMAND, UPDATE_TITLE)
            self.comm_command(UPDATE_TITLE, START)
            self.assertTrue(device_ui.click(self.dir, UPDATE_TITLE, "Yes", timeout_ms=20000))
            self.assertTrue(self.relay.stalled.wait(30), "the download did not start")
            time.sleep(1)
            self.comm_command(UPDATE_TITLE, UPDATE_BACK)
            self.assertTrue(device_ui.click(self.dir, UPDATE_TITLE, "Yes", timeout_ms=10000))
            self.wait_gone(UPDATE_TITLE, timeout_ms=30000)
        finally:
            self.relay.release.set()
            self.relay.mode = "pass"
        listing = subprocess.run([str(DEFS), "list", str(self.program / "HalvexDB.cdb")], capture_output=True,
                                 text=True, check=True).stdout
        bulk = listing.count("Sample.Bulk.")
        self.assertIn(bulk, (0, BULK_RECORDS), "the store holds part of a file")
        self.assertEqual(bulk, 0, "a cancelled download is not imported")
        self.assertEqual(self.update_ini(), before)
        new_log = self.log_since(log_before)
        self.assertNotIn((111, "Updating succeeded"), new_log)
        self.assertNotIn((112, "Updating failed"), new_log)  # 0x404: cancelled, nothing logged
        # HalvexPPC took the commands back: another update can start.
        self.open_view(UPDATE_COMMAND, UPDATE_TITLE)
        self.comm_command(UPDATE_TITLE, UPDATE_BACK)
        self.assertTrue(device_ui.click(self.dir, UPDATE_TITLE, "Yes", timeout_ms=10000))
        self.wait_gone(UPDATE_TITLE)

    def test_6_a_server_that_is_down_fails_with_one_message(self):
        port = self.relay.port
        self.relay.stop()
        log_before = len(self.device.log())
        try:
            self.open_view(UPDATE_COMMAND, UPDATE_TITLE)
            self.comm_command(UPDATE_TITLE, START)
            texts = self.boxes(UPDATE_TITLE, "OK", UPDATE_TITLE)
        finally:
            type(self).relay = Relay(self.server.port, port)
        self.assertEqual(len(texts), 1, texts)
        self.assertIn("Cannot connect to the server!", texts[0])
        self.assertIn((112, "Updating failed"), self.log_since(log_before))

    def test_7_started_from_a_shell_with_the_word_after_the_program(self):
        dev.start(self.dir, "Communication.exe", ["DBUpdate"])
        self.assertTrue(device_ui.wait(self.dir, cls=COMM_CLASS, title=UPDATE_TITLE, timeout_ms=20000))
        self.comm_command(UPDATE_TITLE, UPDATE_BACK)
        self.assertTrue(device_ui.click(self.dir, UPDATE_TITLE, "Yes", timeout_ms=10000))
        self.wait_gone(UPDATE_TITLE)
        dev.start(self.dir, "Communication.exe", ["feedback"])  # any other word: the feedback view
        self.assertTrue(device_ui.wait(self.dir, cls=COMM_CLASS, title=FEEDBACK_TITLE, timeout_ms=20000))
        self.comm_command(FEEDBACK_TITLE, FEEDBACK_BACK)
        self.assertTrue(device_ui.click(self.dir, FEEDBACK_TITLE, "Yes", timeout_ms=10000))
        self.wait_gone(FEEDBACK_TITLE)


class ViewsOnAVgaScreen(unittest.TestCase):
    """The views' own screen check (communication_tests) on a 480x640
    handset, portrait and landscape."""

    def test_views_draw_every_text_at_480x640(self):
        base = Path(tempfile.mkdtemp(prefix="halvex-comm-vga-"))
        device = base / "device"
        try:
            dev.create(device, vga=True)
            dev.install(device, e2e.build_win())
            program = device / "root" / dev.PROGRAM_FOLDER
            tests = e2e.build_win() / "client" / "communication_tests.exe"
            (program / "communication_tests.exe").write_bytes(tests.read_bytes())
            code, out = dev.run_capture(device, "communication_tests.exe", ["--gtest_filter=ViewScreenTest.*"],
                                        timeout=300)
            self.assertEqual(code, 0, out)
            self.assertIn("[  PASSED  ] 1 test", out)
            # Kept for a look: build/test-results/communication-screens/.
            keep = REPO / "build" / "test-results" / "communication-screens"
            keep.mkdir(parents=True, exist_ok=True)
            for name in ("update-480x640", "feedback-480x640", "update-640x480", "feedback-640x480"):
                shot = program / f"{name}.bmp"
                self.assertTrue(shot.exists(), name)
                dev.write_png(keep / f"{name}.png", *read_bmp32(shot))
        finally:
            dev.stop(device)
            import shutil
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    e2e.main()
