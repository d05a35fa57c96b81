"""WIRELET.dll's transactions under Wine in a device, against running
content servers on loopback.

hxcaller.exe (testtools/hxcaller.cpp) binds to the library only by its two
exports and the parameter block, as Communication does, and prints every
notification it receives; its window imports each downloaded definition
file into the device's store. Each server runs on a free port with one
--fault and is ended by its process id.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "testsupport"))
import e2e  # noqa: E402
import halvex_device as dev  # noqa: E402
import device_identity  # noqa: E402
from e2e_http_transport_test import ContentServer, NATIVE, SERVER, SIGN, TRANSACTION  # noqa: E402,F401
from e2e_http_transport_test import stop_servers_and_device  # noqa: E402

HXCALLER = e2e.build_win() / "testtools" / "hxcaller.exe"
DEFS = NATIVE / "bin" / "halvex-defs"
RELEASE = "2008013101"
CONNECTING = "Connecting to the server..."
DOWNLOADING = "Downloading the latest virus definition"
MESSAGES = {
    2001: "Cannot connect to the server!\\r\\nPlease check the network of your phone!",
    2003: "Time out!",
    2004: "Connection to the server is interrupted!\\r\\nPlease try later!",
    2007: "Sorry, there is no enough memory!",
    2010: "Sorry, you have not insert your SIM card or your radio is not turned on!",
    2099: "Fail to disposal transaction!",
}


def unscramble_info(path, key=0x5A):
    return bytes(b ^ key for b in path.read_bytes()).decode("utf-8", "replace")


class TransactionsAgainstContentServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="halvex-transactions-"))
        cls.device = e2e.DeviceFixture()
        cls.program = cls.device.program
        (cls.program / "hxcaller.exe").write_bytes(HXCALLER.read_bytes())
        catalog = cls.work / "catalog"
        cls.catalog = catalog
        key_line = subprocess.run([str(SIGN), "new-key", str(catalog.parent / "catalog-key.pem")],
                                  capture_output=True, text=True, check=True).stdout.strip()
        signing_key = key_line.split("=", 1)[1]
        settings = f"ScrambleKey=0x5A\nSigningKey={signing_key}\n"
        (cls.work / "Service.ini").write_text(settings)
        (cls.program / "Service.ini").write_text(settings)
        cls.make_definitions(catalog / "definitions" / RELEASE)
        cls.make_tools(catalog)
        (catalog / "components").mkdir(parents=True)

        cls.servers = {}
        try:
            for fault in ["none", "slow-response", "drop-mid-body", "status-404", "error-code=7"]:
                cls.servers[fault] = ContentServer(cls.work, fault, cls.work / "Service.ini", catalog, fault)
            cls.lines = cls.run_cases(cls.cases())
            cls.update_ini = unscramble_info(cls.program / "HalvexConfig" / "Update.ini")
            # Back to the shipped version, with exactly the announced total
            # of free storage: not more than the total, so refused.
            (cls.program / "HalvexConfig" / "Update.ini").unlink()
            total = sum(p.stat().st_size for p in (catalog / "definitions" / RELEASE).iterdir())
            device_identity.set_memory(cls.device.dir, free_storage=total)
            cls.lines.update(cls.run_cases([cls.case("no-storage", 11, "none", answers="6")]))
            cls.no_storage_update_ini = (cls.program / "HalvexConfig" / "Update.ini").exists()
            device_identity.set_memory(cls.device.dir, clear=True)
            device_identity.set_identity(cls.device.dir, no_sim=True)
            cls.lines.update(cls.run_cases([cls.case("no-sim", 11, "none")]))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        stop_servers_and_device(getattr(cls, "servers", {}), cls.device)

    # ---- the catalog ------------------------------------------------------

    @classmethod
    def make_definitions(cls, release):
        """Two scripts, each signing one sample file of its own."""
        release.mkdir(parents=True)
        cls.samples = {}
        for name in ("a", "b"):
            sample = cls.work / f"sample-{name}.bin"
            sample.write_bytes(bytes((i * (3 if name == "a" else 5) + 1) % 256 for i in range(300000)))
            line = subprocess.run([str(DEFS), "sign", "--name", f"Test.{name.upper()}", str(sample)],
                                  capture_output=True, text=True, check=True).stdout
            subprocess.run([str(DEFS), "write-script", "--out", str(release / f"{name}.scrt")], input=line,
                           text=True, check=True)
            cls.samples[name] = line.strip()

    @classmethod
    def make_tools(cls, catalog):
        good = catalog / "tools" / "Killer" / "3"
        good.mkdir(parents=True)
        (good / "Killer.exe").write_bytes(b"MZ a good tool" * 100)
        subprocess.run([str(SIGN), "sign", str(catalog.parent / "catalog-key.pem"), str(good / "Killer.exe")],
                       capture_output=True, check=True)
        # A tool whose signature was made with another key.
        forged = catalog / "tools" / "Forged" / "1"
        forged.mkdir(parents=True)
        (forged / "Forged.exe").write_bytes(b"MZ a forged tool" * 100)
        other = cls.work / "other-key.pem"
        subprocess.run([str(SIGN), "new-key", str(other)], capture_output=True, check=True)
        subprocess.run([str(SIGN), "sign", str(other), str(forged / "Forged.exe")], capture_output=True, check=True)

    # ---- cases ------------------------------------------------------------

    @classmethod
    def case(cls, name, command, server, timeout=15000, answers="-", cancel="none", texts=(), silent=0):
        return "\t".join([name, str(command), cls.servers[server].url(TRANSACTION), str(timeout), str(silent),
                          answers, cancel, *texts])

    @classmethod
    def cases(cls):
        c = cls.case
        return [
            c("no-command", 0, "none"),
            c("declined", 11, "none", answers="7"),
            c("time-out", 11, "slow-response", timeout=1500),
            c("broken-body", 11, "drop-mid-body"),
            c("not-found", 11, "status-404"),
            c("cancel-exchange", 11, "slow-response", timeout=60000, cancel="after:1000"),
            c("cancel-download", 11, "none", answers="6", cancel="progress"),
            c("update", 11, "none", answers="6"),
            c("up-to-date", 11, "none", answers="6"),
            c("cancel-tools", 11, "none", answers="6", cancel="progress"),
            "registry\tKiller\t3",
            c("killer-installed", 11, "none", answers="6"),
            c("server-error", 11, "error-code=7"),
            c("silent-not-found", 11, "status-404", silent=1),
            c("feedback", 14, "none", texts=("Ann", "5551234", "ann@example.org", "Works well")),
            c("uninstall", 18, "none", texts=("Too slow for me",)),
        ]

    @classmethod
    def run_cases(cls, lines):
        case_file = cls.program / "cases.txt"
        case_file.write_text("\n".join(lines) + "\n", encoding="utf-8")
        # Copies of the stored files after each case would need a pause; the
        # information files are judged after the whole run instead.
        code, out = dev.run_capture(cls.device.dir, "hxcaller.exe", [dev.unix_to_wine(case_file)], timeout=900)
        if code != 0:
            raise AssertionError(f"hxcaller.exe ended with {code}: {out}")
        events = {}
        for line in out.splitlines():
            name, _, rest = line.partition(" ")
            if rest:
                events.setdefault(name, []).append(rest)
        cls.output = out
        return events

    # ---- helpers ------------------------------------------------------------

    def events(self, name):
        self.assertIn(name, self.lines, f"no lines for {name}:\n{self.output}")
        return self.lines[name]

    def result(self, name):
        results = [e for e in self.events(name) if e.startswith("result ")]
        self.assertEqual(len(results), 1, self.events(name))
        return int(results[0].split()[1])

    def message_boxes(self, name):
        return [e[len("notify 11 "):] for e in self.events(name) if e.startswith("notify 11 ")]

    def assert_ended(self, name):
        events = self.events(name)
        self.assertEqual(events[0], "start 2000", events)
        # 205, the status line cleared by the delete export, then 202.
        self.assertEqual(events[-1], "ended deleted=1", events)
        self.assertEqual(events[-2], "notify 1 ", events)
        self.assertTrue(events[-3].startswith("result "), events)

    # ---- judgements --------------------------------------------------------

    def test_failures_end_with_their_code_and_one_message(self):
        rows = [
            # case, result, the one message
            ("no-command", 2099, MESSAGES[2099]),
            ("time-out", 2003, MESSAGES[2003]),
            ("broken-body", 2004, MESSAGES[2004]),
            ("not-found", 2001, MESSAGES[2001]),
            ("no-sim", 2099, MESSAGES[2010]),  # the SIM's message; the run ends with 2099
        ]
        for name, result, message in rows:
            with self.subTest(case=name):
                self.assert_ended(name)
                self.assertEqual(self.result(name), result)
                self.assertEqual(self.message_boxes(name), [message])

    def test_a_cancel_ends_with_2002_without_a_message(self):
        for name in ("cancel-exchange", "cancel-download"):
            with self.subTest(case=name):
                events = self.events(name)
                self.assert_ended(name)
                self.assertIn("cancel", events)
                self.assertEqual(self.result(name), 2002)
                self.assertIn("notify 1 Exiting...", events)
                self.assertEqual(self.message_boxes(name), [])
        download = self.events("cancel-download")
        self.assertIn(f"notify 1 {DOWNLOADING}", download)
        # Cancelled during the first file: nothing handed over for import.
        self.assertFalse([e for e in download if e.startswith("import ")], download)

    def test_a_cancel_during_a_tool_download_ends_the_tool_loop(self):
        events = self.events("cancel-tools")
        self.assert_ended("cancel-tools")
        self.assertEqual(self.result("cancel-tools"), 2002)
        cancel = events.index("cancel")
        self.assertEqual(events[cancel + 1], "notify 1 Exiting...")
        # One tool was being fetched; the next is never started, and the
        # interrupted one is not named for running.
        self.assertEqual(len([e for e in events if e.startswith("notify 19 ")]), 1, events)
        self.assertIn("notify 20 #", events)
        # The server's broadcast of response 1 may show; no failure message.
        self.assertFalse(set(self.message_boxes("cancel-tools")) & set(MESSAGES.values()), events)

    def test_declining_the_definitions_is_a_success_after_the_tool_check(self):
        events = self.events("declined")
        self.assert_ended("declined")
        self.assertEqual(self.result("declined"), 2000)
        questions = [e for e in events if e.startswith("question ")]
        self.assertEqual(len(questions), 2, events)  # the definitions, then the tools
        self.assertTrue(questions[0].endswith("-> 7"))
        self.assertFalse([e for e in events if e.startswith("import ")])
        self.assertNotIn(f"notify 1 {DOWNLOADING}", events)
        self.assertEqual(self.message_boxes("declined"), [])

    def test_update_downloads_imports_and_stores_the_version(self):
        events = self.events("update")
        self.assert_ended("update")
        self.assertEqual(self.result("update"), 2000)
        self.assertEqual(self.message_boxes("update"), [])
        imports = [e for e in events if e.startswith("import ")]
        self.assertEqual(len(imports), 2, events)
        for entry, name in zip(imports, ("a.scrt", "b.scrt")):
            # The file in the folder, the folder, each script's one record added.
            match = re.fullmatch(r"import (.*)\\HalvexVirusDb\\(\S+) (.*)\\HalvexVirusDb existed=1 added=1", entry)
            self.assertIsNotNone(match, entry)
            self.assertEqual(match.group(2), name)
            self.assertEqual(match.group(1), match.group(3))
        # The order of what the caller is told.
        wanted = [f"notify 1 {CONNECTING}", "question", f"notify 1 {CONNECTING}", f"notify 1 {DOWNLOADING}",
                  "progress 0 0", "import", "import", f"notify 2 {RELEASE}", "notify 3 2400200000", "notify 4 ",
                  "notify 18"]
        position = 0
        for event in events:
            if position < len(wanted) and event.startswith(wanted[position]):
                position += 1
        self.assertEqual(position, len(wanted), events)
        stamp = [e for e in events if e.startswith("notify 4 ")][0]
        self.assertRegex(stamp, r"^notify 4 \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        # Nothing is left in the definition folder, and the store holds both.
        self.assertFalse((self.program / "HalvexVirusDb").exists())
        listed = subprocess.run([str(DEFS), "list", str(self.program / "HalvexDB.cdb")], capture_output=True,
                                text=True, check=True).stdout
        for line in self.samples.values():
            self.assertIn(line, listed)
        update = self.update_ini
        self.assertIn(f"Locale-VirusDb-Version: {RELEASE}\r\n", update)
        self.assertRegex(update, r"Last-Update: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\r\n")
        self.assertIn("Need-Component: 0\r\n", update)

    def test_tools_run_only_when_their_signature_checks(self):
        events = self.events("update")
        self.assertIn("notify 17", events)
        names = [e for e in events if e.startswith("notify 20 ")]
        self.assertEqual(names, ["notify 20 #Killer.exe#"], events)
        folder = self.program / "SpecialKillerDir"
        self.assertEqual((folder / "Killer.exe").read_bytes(),
                         (self.catalog / "tools" / "Killer" / "3" / "Killer.exe").read_bytes())
        self.assertFalse((folder / "Forged.exe").exists())
        self.assertFalse((folder / "Forged.exe.sig").exists())
        self.assertIn("GET /tools/Forged/1/Forged.exe ", self.servers["none"].log_text())

    def test_an_up_to_date_handset_checks_tools_and_ends_without_the_generic_message(self):
        events = self.events("up-to-date")
        self.assert_ended("up-to-date")
        self.assertEqual(self.result("up-to-date"), 2099)
        self.assertNotIn(MESSAGES[2099], self.message_boxes("up-to-date"))
        self.assertFalse([e for e in events if e.startswith("import ")])
        # The tool check ran: its question, and the tools named again.
        self.assertEqual(len([e for e in events if e.startswith("question ")]), 1, events)
        self.assertIn("notify 20 #Killer.exe#", events)

    def test_installed_tools_are_reported_from_the_registry(self):
        events = self.events("killer-installed")
        self.assert_ended("killer-installed")
        questions = [e for e in events if e.startswith("question ")]
        self.assertEqual(len(questions), 1, events)
        # The handset reported Killer 3, so only the forged tool is offered,
        # and it is dropped: nothing to run.
        self.assertIn("Forged", questions[0])
        self.assertNotIn("Killer", questions[0])
        self.assertIn("notify 20 #", events)

    def test_a_server_error_ends_with_2099_and_the_servers_words_only(self):
        events = self.events("server-error")
        self.assert_ended("server-error")
        self.assertEqual(self.result("server-error"), 2099)
        boxes = self.message_boxes("server-error")
        self.assertNotIn(MESSAGES[2099], boxes)
        self.assertLessEqual(len(boxes), 1, events)
        # Only Error-Code 1 leads to the tool check.
        self.assertFalse([e for e in events if e.startswith("question ")], events)

    def test_silent_shows_no_status_and_no_message(self):
        events = self.events("silent-not-found")
        self.assertEqual(events, ["start 2000", "result 2001 11", "notify 1 ", "ended deleted=1"])

    def test_not_enough_storage_refuses_the_download(self):
        events = self.events("no-storage")
        self.assert_ended("no-storage")
        self.assertEqual(self.result("no-storage"), 2007)
        self.assertEqual(self.message_boxes("no-storage"), [MESSAGES[2007]])
        self.assertFalse([e for e in events if e.startswith("import ")], events)
        self.assertFalse(self.no_storage_update_ini)

    def test_no_component_exchange_without_the_component_flag(self):
        # "Update.ini" never asked for components here ("Need-Component: 0").
        for name, server in self.servers.items():
            with self.subTest(server=name):
                self.assertNotIn("/ZAZA_USServlet", server.log_text())
        self.assertFalse((self.program / "HalvexComponentTemp").exists())

    def test_feedback_and_uninstall_reason_reach_the_server(self):
        for name in ("feedback", "uninstall"):
            with self.subTest(case=name):
                self.assert_ended(name)
                self.assertEqual(self.result(name), 2000)
        feedback = (self.catalog / "feedback.txt").read_text(errors="replace")
        self.assertIn("Works well", feedback)
        self.assertIn("ann@example.org", feedback)
        self.assertIn("Too slow for me", feedback)
        public = unscramble_info(self.program / "HalvexConfig" / "Public.ini")
        self.assertRegex(public, r"UID: \S+\r\n")


if __name__ == "__main__":
    e2e.main()
