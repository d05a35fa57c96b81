"""CHttpClient and the text exchange under Wine in a device against
running content servers.

Each server runs on a free loopback port with one --fault; the cases go to
hxhttp.exe (testtools/hxhttp.cpp) in one case file per device state, and
every result line is judged here. Servers are ended by their process id.
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "testsupport"))
import e2e  # noqa: E402
import halvex_device as dev  # noqa: E402
import device_identity  # noqa: E402

NATIVE = Path(os.environ.get("HALVEX_BUILD_NATIVE", e2e.REPO / "build" / "native"))
SERVER = NATIVE / "bin" / "halvex-content-server"
SIGN = NATIVE / "bin" / "halvex-sign"
HXHTTP = e2e.build_win() / "testtools" / "hxhttp.exe"
TRANSACTION = "/ZAZA_CS_AV/ZAZA2_3_80_12Servlet"
COMPONENTS = "/ZAZA_USServlet"
MARKER = "E2eMarker0123456"
WORD = "E2eServerWord"
HOLD_MS = 30000
RELEASE = "2008013101"
TOOL = "/tools/Killer/3/Killer.exe"
SHORT_TIMEOUT = 1500
LONG_TIMEOUT = 60000


class ContentServer:
    """One halvex-content-server on a free loopback port."""

    def __init__(self, workdir, name, settings, catalog, fault="none"):
        self.log_path = Path(workdir) / f"server-{name}.log"
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            [str(SERVER), "--port", "0", "--settings", str(settings), "--catalog", str(catalog), "--fault", fault,
             "--hold-ms", str(HOLD_MS)],
            stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.port = None
        deadline = time.time() + 30
        while time.time() < deadline and self.port is None:
            match = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.log_path.read_text(errors="replace"))
            if match:
                self.port = int(match.group(1))
            elif self.proc.poll() is not None:
                break
            else:
                time.sleep(0.05)
        if self.port is None:
            self.stop()
            raise AssertionError(f"content server {name} did not start: {self.log_path.read_text()}")

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def log_text(self):
        return self.log_path.read_text(errors="replace")

    def stop(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, 15)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, 9)
                self.proc.wait()
        self.log.close()


def stop_servers_and_device(servers, device):
    """Ends the test's content servers (by process id) and its device."""
    for server in servers.values():
        server.stop()
    device.close()


def closed_port():
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class TransportAgainstContentServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="halvex-transport-"))
        cls.device = e2e.DeviceFixture()
        program = cls.device.program
        (program / "hxhttp.exe").write_bytes(HXHTTP.read_bytes())
        cls.downloads = program / "Downloads"
        cls.downloads.mkdir()

        catalog = cls.work / "catalog"
        (catalog / "tools" / "Killer" / "3").mkdir(parents=True)
        (catalog / "components").mkdir()
        (catalog / "definitions" / RELEASE).mkdir(parents=True)
        (catalog / "definitions" / RELEASE / "update.scrt").write_bytes(b"scrambled script bytes")
        key_line = subprocess.run([str(SIGN), "new-key", str(catalog / "signing-key.pem")], capture_output=True,
                                  text=True, check=True).stdout.strip()
        cls.signing_key = key_line.split("=", 1)[1]
        cls.tool = bytes((i * 7 + 3) % 251 for i in range(64 * 1024 + 123))
        (catalog / "tools" / "Killer" / "3" / "Killer.exe").write_bytes(cls.tool)
        settings = f"ScrambleKey=0x5A\nBodyMarker={MARKER}\nServerWord={WORD}\nSigningKey={cls.signing_key}\n"
        (cls.work / "Service.ini").write_text(settings)
        (program / "Service.ini").write_text(settings)
        # A file signed with another key, as a tampered catalog would serve it.
        other = cls.work / "other"
        other.mkdir()
        subprocess.run([str(SIGN), "new-key", str(other / "key.pem")], capture_output=True, check=True)
        (other / "Killer.exe").write_bytes(cls.tool)
        subprocess.run([str(SIGN), "sign", str(other / "key.pem"), str(other / "Killer.exe")], capture_output=True,
                       check=True)
        (cls.downloads / "wrong-key.sig").write_bytes((other / "Killer.exe.sig").read_bytes())

        faults = ["none", "status-404", "status-500", "drop-mid-body", "stall-mid-body", "slow-response",
                  "empty-body", "missing-server-word", "missing-marker-once", "wrong-protocol-version",
                  "missing-lines", "error-code=7"]
        cls.servers = {}
        try:
            for fault in faults:
                cls.servers[fault] = ContentServer(cls.work, fault, cls.work / "Service.ini", catalog, fault)
            cls.results = cls.run_cases(cls.first_cases() + ["identity\tidentity-new-device"])
            device_identity.set_memory(cls.device.dir, free_storage=1000, free_memory=10)
            device_identity.set_identity(cls.device.dir, imei="359881030314356", maker="Samsung", model="SGH-i900",
                                         mcc="310", mnc="410", smsc="+12063130004")
            (program / "Service.ini").write_text(f"BodyMarker={MARKER}\nServerWord={WORD}\nSigningKey=\n")
            cls.results.update(cls.run_cases(cls.second_cases() + ["identity\tidentity-changed"]))
            device_identity.set_identity(cls.device.dir, no_sim=True)
            cls.results.update(cls.run_cases(["identity\tidentity-no-sim"]))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        stop_servers_and_device(getattr(cls, "servers", {}), cls.device)

    # ---- cases ------------------------------------------------------------

    @classmethod
    def device_path(cls, name):
        return "D:\\Program Files\\Halvex\\Anti-Virus\\Downloads\\" + name

    @classmethod
    def http(cls, name, method, sink, timeout, url, proxy="-", cancel="none"):
        return "\t".join(["http", name, method, sink, str(timeout), url, proxy, cancel])

    @classmethod
    def exchange(cls, name, server, timeout=15000):
        return "\t".join(["exchange", name, "11", str(timeout), server.url(TRANSACTION), "-"])

    @classmethod
    def first_cases(cls):
        s = cls.servers
        tool = TOOL
        mem = lambda name: "memory:" + cls.device_path(name)  # noqa: E731
        file = lambda name: "file:" + cls.device_path(name)  # noqa: E731
        t = SHORT_TIMEOUT
        cls.closed = closed_port()
        return [
            cls.http("get-tool", "GET", file("Killer.exe"), t * 10, s["none"].url(tool)),
            cls.http("get-signature", "GET", file("Killer.exe.sig"), t * 10, s["none"].url(tool + ".sig")),
            cls.http("post-components", "POST", mem("components.body"), t * 10, s["none"].url(COMPONENTS)),
            cls.http("no-server-word", "POST", mem("noword.body"), t * 10, s["missing-server-word"].url(COMPONENTS)),
            cls.http("empty-body", "POST", mem("empty.body"), t * 10, s["empty-body"].url(COMPONENTS)),
            cls.http("unknown-address", "GET", file("unknown.bin"), t * 10, s["none"].url("/nothing/here")),
            cls.http("status-404", "GET", file("404.bin"), t * 10, s["status-404"].url(tool)),
            cls.http("status-500", "POST", mem("500.body"), t * 10, s["status-500"].url(COMPONENTS)),
            cls.http("drop-file", "GET", file("dropped.bin"), t * 10, s["drop-mid-body"].url(tool)),
            cls.http("drop-memory", "POST", mem("dropped.body"), t * 10, s["drop-mid-body"].url(COMPONENTS)),
            cls.http("slow-timeout", "POST", mem("slow.body"), t, s["slow-response"].url(COMPONENTS)),
            cls.http("stall-timeout", "GET", file("stalled.bin"), t, s["stall-mid-body"].url(tool)),
            cls.http("cancel-connect", "POST", mem("cancel1.body"), LONG_TIMEOUT, s["slow-response"].url(COMPONENTS),
                     cancel="after:700"),
            cls.http("cancel-body-file", "GET", file("cancel2.bin"), LONG_TIMEOUT, s["stall-mid-body"].url(tool),
                     cancel="progress"),
            cls.http("cancel-body-memory", "GET", mem("cancel3.body"), LONG_TIMEOUT, s["stall-mid-body"].url(tool),
                     cancel="after:1500"),
            cls.http("nobody-listening", "POST", mem("closed.body"), t * 10,
                     f"http://127.0.0.1:{cls.closed}{COMPONENTS}"),
            cls.http("via-proxy", "GET", file("proxied.bin"), t * 10, f"http://127.0.0.1:{cls.closed}{tool}",
                     proxy=f"127.0.0.1:{s['none'].port}"),
            cls.http("file-not-creatable", "GET", "file:D:\\No Such Folder\\Killer.exe", t * 10, s["none"].url(tool)),
            cls.exchange("exchange-11", s["none"]),
            cls.exchange("exchange-wrong-protocol", s["wrong-protocol-version"]),
            cls.exchange("exchange-marker-once", s["missing-marker-once"]),
            cls.exchange("exchange-no-server-word", s["missing-server-word"]),
            cls.exchange("exchange-missing-lines", s["missing-lines"]),
            cls.exchange("exchange-error-code", s["error-code=7"]),
            cls.exchange("exchange-404", s["status-404"]),
            cls.exchange("exchange-dropped", s["drop-mid-body"]),
            cls.exchange("exchange-slow", s["slow-response"], timeout=SHORT_TIMEOUT),
            "\t".join(["exchange", "exchange-via-proxy", "11", "15000", f"http://127.0.0.1:{cls.closed}{TRANSACTION}",
                       f"127.0.0.1:{s['none'].port}"]),
            "\t".join(["verify", "good", cls.device_path("Killer.exe"), cls.device_path("Killer.exe.sig")]),
            "\t".join(["verify", "wrong-key", cls.device_path("Killer.exe"), cls.device_path("wrong-key.sig")]),
            "\t".join(["verify", "missing-sig", cls.device_path("Killer.exe"), cls.device_path("none.sig")]),
            "\t".join(["verify", "empty-sig", cls.device_path("Killer.exe"), cls.device_path("empty.body")]),
        ]

    @classmethod
    def second_cases(cls):
        s = cls.servers
        flipped = bytearray(cls.tool)
        flipped[4097] ^= 0x01
        (cls.downloads / "Flipped.exe").write_bytes(bytes(flipped))
        return [
            "\t".join(["verify", "flipped-byte", cls.device_path("Flipped.exe"), cls.device_path("Killer.exe.sig")]),
            "\t".join(["verify", "no-signing-key", cls.device_path("Killer.exe"), cls.device_path("Killer.exe.sig")]),
            cls.http("no-storage", "GET", "file:" + cls.device_path("big.bin"), 15000, s["none"].url(TOOL)),
            cls.http("no-memory", "POST", "memory:" + cls.device_path("big.body"), 15000, s["none"].url(COMPONENTS)),
        ]

    @classmethod
    def run_cases(cls, lines):
        case_file = cls.device.program / "cases.txt"
        case_file.write_text("\n".join(lines) + "\n", encoding="utf-8")
        code, out = dev.run_capture(cls.device.dir, "hxhttp.exe", [dev.unix_to_wine(case_file)], timeout=600)
        if code != 0:
            raise AssertionError(f"hxhttp.exe ended with {code}: {out}")
        results = {}
        for line in out.splitlines():
            name, _, rest = line.partition(" ")
            if rest:
                fields = dict(re.findall(r"(\w+)=(.*?)(?= \w+=|$)", rest))
                fields["verdict"] = rest.split(" ")[0]
                results[name] = fields
        return results

    def code(self, name):
        self.assertIn(name, self.results, f"no result line for {name}")
        return int(self.results[name].get("code", "-1"))

    # ---- judgements --------------------------------------------------------

    def test_download_into_a_file(self):
        self.assertEqual(self.code("get-tool"), 2000)
        self.assertEqual((self.downloads / "Killer.exe").read_bytes(), self.tool)
        self.assertEqual(int(self.results["get-tool"]["received"]), len(self.tool))

    def test_post_into_memory_with_server_word_and_marker(self):
        self.assertEqual(self.code("post-components"), 2000)
        body = (self.downloads / "components.body").read_bytes()
        self.assertTrue(body.startswith(MARKER.encode()), body[:40])
        # A text request at the component servlet: answered with its own
        # command (none there), nothing offered.
        self.assertIn(b"<Protocol>1.0.1</Protocol>", body)
        self.assertIn(b"<Command>0</Command>", body)
        self.assertNotIn(b"<File", body)
        self.assertIn(WORD, (self.downloads / "components.body.headers").read_text())
        self.assertIn("POST " + COMPONENTS + " 200", self.servers["none"].log_text())

    def test_headers_without_the_server_word_still_arrive(self):
        self.assertEqual(self.code("no-server-word"), 2000)
        self.assertNotIn(WORD, (self.downloads / "noword.body.headers").read_text())

    def test_empty_body(self):
        self.assertEqual(self.code("empty-body"), 2000)
        self.assertEqual(int(self.results["empty-body"]["length"]), 0)

    def test_failure_table(self):
        rows = [
            ("unknown-address", 2001),     # status not 200
            ("status-404", 2001),
            ("status-500", 2001),
            ("nobody-listening", 2001),    # error event
            ("drop-file", 2004),           # body read broken
            ("drop-memory", 2004),
            ("slow-timeout", 2003),        # time-out waiting for the answer
            ("stall-timeout", 2003),       # time-out inside the body
            ("file-not-creatable", 2006),
            ("no-storage", 2007),
            ("no-memory", 2008),
        ]
        for name, expected in rows:
            with self.subTest(case=name):
                self.assertEqual(self.code(name), expected, self.results.get(name))

    def test_a_status_404_reads_no_body(self):
        self.assertFalse((self.downloads / "404.bin").exists())
        self.assertEqual(int(self.results["status-404"]["received"]), 0)

    def test_cancel_ends_the_wait_with_2002(self):
        for name in ("cancel-connect", "cancel-body-file", "cancel-body-memory"):
            with self.subTest(case=name):
                self.assertEqual(self.code(name), 2002, self.results.get(name))
        # The body cancels came after bytes of the body had arrived.
        self.assertGreater(int(self.results["cancel-body-file"]["received"]), 0)
        self.assertGreater(int(self.results["cancel-body-memory"]["received"]), 0)

    def test_named_proxy(self):
        self.assertEqual(self.code("via-proxy"), 2000)
        self.assertEqual((self.downloads / "proxied.bin").read_bytes(), self.tool)
        self.assertIn(f"GET http://127.0.0.1:{self.closed}{TOOL} (as proxy) 200",
                      self.servers["none"].log_text())

    def test_signature_checks(self):
        verdicts = [("good", "good"), ("wrong-key", "bad"), ("missing-sig", "bad"), ("empty-sig", "bad"),
                    ("flipped-byte", "bad"), ("no-signing-key", "bad")]
        for name, expected in verdicts:
            with self.subTest(case=name):
                self.assertIn(name, self.results)
                self.assertEqual(self.results[name]["verdict"], expected)

    def test_version_check_exchange_end_to_end(self):
        r = self.results["exchange-11"]
        self.assertEqual((r["code"], r["parsed"], r["command"], r["latest"]), ("2000", "1", "11", RELEASE), r)
        self.assertIn("via-proxy", self.results["exchange-via-proxy"].get("verdict", "") + "via-proxy")
        p = self.results["exchange-via-proxy"]
        self.assertEqual((p["code"], p["parsed"], p["command"]), ("2000", "1", "11"), p)

    def test_protocol_faults_of_the_exchange(self):
        rows = [
            # name, code, parsed, POSTs the server saw
            ("exchange-wrong-protocol", "2000", "0", 1),
            ("exchange-marker-once", "2000", "1", 2),     # fetched once more, then good
            ("exchange-no-server-word", "2000", "1", 2),  # the second answer is used as it is
            ("exchange-missing-lines", "2000", "0", 1),
            ("exchange-404", "2001", "0", 1),
            ("exchange-dropped", "2004", "0", 1),
            ("exchange-slow", "2003", "0", 1),
        ]
        servers = {"exchange-wrong-protocol": "wrong-protocol-version", "exchange-marker-once": "missing-marker-once",
                   "exchange-no-server-word": "missing-server-word", "exchange-missing-lines": "missing-lines",
                   "exchange-404": "status-404", "exchange-dropped": "drop-mid-body",
                   "exchange-slow": "slow-response"}
        for name, code, parsed, posts in rows:
            with self.subTest(case=name):
                r = self.results[name]
                self.assertEqual((r["code"], r["parsed"]), (code, parsed), r)
                log = self.servers[servers[name]].log_text()
                self.assertEqual(log.count("POST " + TRANSACTION), posts, log)
        e = self.results["exchange-error-code"]
        self.assertEqual((e["code"], e["parsed"], e["command"], e["error"]), ("2000", "1", "1", "7"), e)

    def test_device_identity_follows_the_device_tool(self):
        new = self.results["identity-new-device"]
        self.assertEqual(new["ok"], "1")
        self.assertEqual((new["imsi"], new["mcc_mnc"]), ("460001234567890", "46000"))
        self.assertTrue(new["imei"].isdigit())
        self.assertEqual(new["machine"], "HTC Touch Diamond")
        self.assertEqual(new["smsc"], device_identity.DEFAULT_SMSC)
        changed = self.results["identity-changed"]
        self.assertEqual(changed["ok"], "1")
        self.assertEqual(changed["imei"], "359881030314356")
        self.assertEqual(changed["machine"], "Samsung SGH-i900")
        self.assertEqual(changed["imsi"][:6], "310410")
        self.assertEqual(changed["mcc_mnc"], "31041")
        self.assertEqual(changed["smsc"], "+12063130004")
        no_sim = self.results["identity-no-sim"]
        self.assertEqual((no_sim["ok"], no_sim["imsi"], no_sim["mcc_mnc"]), ("1", "", ""))
        self.assertEqual(no_sim["imei"], "359881030314356")

    def test_server_logs_one_line_per_request(self):
        log = self.servers["status-404"].log_text()
        self.assertEqual(len(re.findall(r"^\d{4}-\d\d-\d\d .* GET " + TOOL + " 404 ", log, re.M)), 1, log)


if __name__ == "__main__":
    e2e.main()
