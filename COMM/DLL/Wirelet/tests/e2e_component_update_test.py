"""The component update of WIRELET.dll under Wine in a device, against
content servers on loopback whose catalogs offer components.

hxcaller.exe starts version checks (command 11) on a handset whose
"Update.ini" asks for a component update. The question is answered No
(nothing downloaded), Yes to a catalog whose cabinet carries a signature of
another key (downloaded, refused, deleted, never installed) and Yes to a
catalog signed with the handset's key (downloaded, verified and installed
by the device's wceload.exe). Each server is ended by its process id.
"""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "testsupport"))
import e2e  # noqa: E402
import halvex_device as dev  # noqa: E402
from e2e_http_transport_test import COMPONENTS, ContentServer, SIGN, TRANSACTION, stop_servers_and_device  # noqa: E402
from e2e_transaction_test import HXCALLER  # noqa: E402

device_ui = e2e.device_ui
KEY = 0x5A
MODULE_VERSION = "2400300000"
QUESTION = "Latest Components is 2.4.00.30, need to download 2 files, this update is necessary. continue?"
CONNECTING = "正在连接服务器"
DOWNLOADING = "正在下载组件"
INSTALL_NOTICE = "The next step is to exit program and install the new components!"
FAILED = "Fail to disposal transaction!"
CABINET = "HalvexExtra.cab"
KEPT = "Notes.txt"
INSTALLED = "HalvexExtra.txt"
INSTALLED_TEXT = "installed by the component update\r\n"

COMPONENT_SETUP = """<?xml version="1.0" encoding="utf-8"?>
<wap-provisioningdoc>
  <characteristic type="Install">
    <parm name="AppName" value="Halvex Extra"/>
    <parm name="InstallDir" value="%CE1%\\Halvex\\Anti-Virus" translation="install"/>
  </characteristic>
  <characteristic type="FileOperation">
    <characteristic type="%InstallDir%" translation="install">
      <characteristic type="MakeDir"/>
      <characteristic type="HalvexExtra.txt" translation="install">
        <characteristic type="Extract"><parm name="Source" value="HalvexExtra.txt"/></characteristic>
      </characteristic>
    </characteristic>
  </characteristic>
</wap-provisioningdoc>
"""


def scrambled_info(text):
    return bytes(b ^ KEY for b in text.encode("utf-8") + b"\0")


def sign(key, path):
    subprocess.run([str(SIGN), "sign", str(key), str(path)], capture_output=True, check=True)


@unittest.skipUnless(shutil.which("gcab"), "gcab is not installed")
class ComponentUpdateAgainstContentServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="halvex-components-"))
        cls.device = e2e.DeviceFixture()
        cls.program = cls.device.program
        (cls.program / "hxcaller.exe").write_bytes(HXCALLER.read_bytes())
        cls.key = cls.work / "catalog-key.pem"
        key_line = subprocess.run([str(SIGN), "new-key", str(cls.key)], capture_output=True, text=True,
                                  check=True).stdout.strip()
        settings = f"ScrambleKey=0x5A\nSigningKey={key_line.split('=', 1)[1]}\n"
        (cls.work / "Service.ini").write_text(settings)
        (cls.program / "Service.ini").write_text(settings)
        cls.cabinet = cls.make_cabinet()
        other = cls.work / "other-key.pem"
        subprocess.run([str(SIGN), "new-key", str(other)], capture_output=True, check=True)
        cls.good = cls.make_catalog("good", cls.key)
        cls.forged = cls.make_catalog("forged", other)
        cls.servers = {}
        try:
            for name in ("good", "forged"):
                cls.servers[name] = ContentServer(cls.work, name, cls.work / "Service.ini",
                                                  getattr(cls, name), "none")
            # A newer release is on offer, but the version check's answer
            # lacks its lines: the parse fails.
            broken = cls.make_catalog("broken", cls.key)
            (broken / "definitions" / "2008013101").mkdir(parents=True)
            (broken / "definitions" / "2008013101" / "a.scrt").write_bytes(b"never fetched")
            cls.servers["broken"] = ContentServer(cls.work, "broken", cls.work / "Service.ini", broken,
                                                  "missing-lines")
            cls.ask_for_components()
            cls.declined = cls.run_case("declined", "good", "7")
            cls.declined_folders = cls.component_folders()
            cls.declined_log = cls.servers["good"].log_text()
            cls.declined_then_failed = cls.run_case("declined-then-failed", "broken", "7")
            cls.refused = cls.run_case("refused", "forged", "6,7")
            cls.refused_folders = cls.component_folders()
            cls.refused_installed = (cls.program / INSTALLED).exists()
            before = cls.servers["broken"].log_text()
            cls.cancelled = cls.run_case("cancelled", "broken", "6", cancel="progress")
            cls.cancelled_log = cls.servers["broken"].log_text()[len(before):]
            cls.cancelled_installed = (cls.program / INSTALLED).exists()
            before = cls.servers["broken"].log_text()
            cls.silent = cls.run_case("silent", "broken", "6", silent=1)
            cls.silent_log = cls.servers["broken"].log_text()[len(before):]
            cls.ask_for_components()
            cls.installed = cls.run_case("installed", "good", "6")
            cls.installer_text = device_ui.text(cls.device.dir, "Installation", timeout_ms=30000)
            device_ui.click(cls.device.dir, "Installation", "OK", timeout_ms=10000)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        stop_servers_and_device(getattr(cls, "servers", {}), cls.device)
        shutil.rmtree(cls.work, ignore_errors=True)

    # ---- the catalogs -------------------------------------------------------

    @classmethod
    def make_cabinet(cls):
        members = cls.work / "members"
        members.mkdir()
        (members / "_setup.xml").write_text(COMPONENT_SETUP, encoding="utf-8")
        (members / INSTALLED).write_bytes(INSTALLED_TEXT.encode())
        cabinet = cls.work / CABINET
        subprocess.run(["gcab", "-c", "-z", "-n", str(cabinet), str(members / "_setup.xml"), str(members / INSTALLED)],
                       check=True, capture_output=True)
        return cabinet

    @classmethod
    def make_catalog(cls, name, key):
        """A catalog with the cabinet to install and a file to keep, both
        signed with key, and a newer module version."""
        catalog = cls.work / name
        components = catalog / "components"
        components.mkdir(parents=True)
        shutil.copy2(cls.cabinet, components / CABINET)
        (components / KEPT).write_bytes(b"kept beside the program\n" * 40)
        for path in (components / CABINET, components / KEPT):
            sign(key, path)
        (catalog / "module-version.txt").write_text(MODULE_VERSION + "\n")
        return catalog

    # ---- the handset --------------------------------------------------------

    @classmethod
    def ask_for_components(cls):
        """An "Update.ini" whose component flag asks for the update."""
        folder = cls.program / "HalvexConfig"
        folder.mkdir(exist_ok=True)
        (folder / "Update.ini").write_bytes(scrambled_info(
            "Locale-VirusDb-Version: 2007121201\r\nModule-Version: 2400200000\r\nAD-Version: 2007121201\r\n"
            "Partner-Version: 2007121201\r\nSubscribe-Info-Version: 2007121201\r\nLast-Update: 0000-00-00\r\n"
            "Need-Component: 1\r\n"))

    @classmethod
    def component_folders(cls):
        """What the two component folders hold, by folder."""
        found = {}
        for folder in ("HalvexComponentTemp", "HalvexComponent"):
            path = cls.program / folder
            found[folder] = sorted(p.name for p in path.iterdir()) if path.is_dir() else None
        return found

    @classmethod
    def run_case(cls, name, server, answers, cancel="none", silent=0):
        line = "\t".join([name, "11", cls.servers[server].url(TRANSACTION), "15000", str(silent), answers, cancel])
        case_file = cls.program / "cases.txt"
        case_file.write_text(line + "\n", encoding="utf-8")
        code, out = dev.run_capture(cls.device.dir, "hxcaller.exe", [dev.unix_to_wine(case_file)], timeout=300)
        if code != 0:
            raise AssertionError(f"hxcaller.exe ended with {code}: {out}")
        return [line.partition(" ")[2] for line in out.splitlines() if line.startswith(name + " ")]

    # ---- helpers ------------------------------------------------------------

    def result(self, events):
        results = [e for e in events if e.startswith("result ")]
        self.assertEqual(len(results), 1, events)
        return int(results[0].split()[1])

    def questions(self, events):
        return [e[len("question "):] for e in events if e.startswith("question ")]

    def message_boxes(self, events):
        return [e[len("notify 11 "):] for e in events if e.startswith("notify 11 ")]

    def assert_in_order(self, events, wanted):
        position = 0
        for event in events:
            if position < len(wanted) and event.startswith(wanted[position]):
                position += 1
        self.assertEqual(position, len(wanted), f"{wanted[position:]} missing in order from {events}")

    # ---- judgements ---------------------------------------------------------

    def test_declining_downloads_nothing_and_the_version_check_goes_on(self):
        events = self.declined
        self.assertEqual(self.questions(events)[0], QUESTION + " -> 7")
        self.assertEqual(self.declined_folders, {"HalvexComponentTemp": None, "HalvexComponent": None})
        self.assertIn(f"POST {COMPONENTS} 200", self.declined_log)
        self.assertNotIn("GET /components/", self.declined_log)
        # The definition check followed: the handset is up to date.
        self.assertIn(f"POST {TRANSACTION} 200", self.declined_log)
        self.assert_in_order(events, [f"notify 1 {CONNECTING}", "question Latest Components",
                                      "notify 1 Connecting to the server..."])
        self.assertNotIn(f"notify 1 {DOWNLOADING}", events)
        # Only the server's own words about the definitions show.
        self.assertFalse(set(self.message_boxes(events)) & {FAILED, INSTALL_NOTICE}, events)
        self.assertEqual(events[-1], "ended deleted=1")

    def test_a_declined_update_leaves_the_message_to_a_failing_version_check(self):
        events = self.declined_then_failed
        self.assertEqual(self.questions(events), [QUESTION + " -> 7"])
        self.assertEqual(self.result(events), 2099)
        self.assertEqual(self.message_boxes(events), [FAILED])

    def test_a_forged_component_is_refused_deleted_and_never_installed(self):
        events = self.refused
        self.assertEqual(self.questions(events)[0], QUESTION + " -> 6")
        self.assert_in_order(events, [f"notify 1 {DOWNLOADING}", "progress 0 0", f"notify 11 {INSTALL_NOTICE}",
                                      f"notify 11 {FAILED}", "notify 1 Connecting to the server..."])
        # Both were downloaded and kept, then the cabinet went with its
        # signature; the download folder is gone.
        self.assertEqual(self.refused_folders, {"HalvexComponentTemp": None,
                                                "HalvexComponent": [KEPT, KEPT + ".sig"]})
        log = self.servers["forged"].log_text()
        for path in (CABINET, CABINET + ".sig", KEPT, KEPT + ".sig"):
            self.assertIn(f"GET /components/{path} 200", log)
        self.assertFalse(self.refused_installed)

    def test_a_cancel_during_the_downloads_ends_with_2002_and_installs_nothing(self):
        events = self.cancelled
        self.assertEqual(self.result(events), 2002)
        self.assert_in_order(events, [f"notify 1 {DOWNLOADING}", "cancel", "notify 1 Exiting..."])
        self.assertEqual(self.message_boxes(events), [])
        self.assertFalse(self.cancelled_installed)
        # Neither the installer nor the definition check follows.
        self.assertIn("GET /components/", self.cancelled_log)
        self.assertNotIn(f"POST {TRANSACTION}", self.cancelled_log)

    def test_a_silent_transaction_asks_but_downloads_nothing(self):
        events = self.silent
        self.assertEqual(self.questions(events), [QUESTION + " -> 6"])
        self.assertFalse([e for e in events if e.startswith("notify 1 ") and e != "notify 1 "], events)
        self.assertEqual(self.message_boxes(events), [])
        self.assertIn(f"POST {COMPONENTS} 200", self.silent_log)
        self.assertNotIn("GET /components/", self.silent_log)
        # The version check still ran, silently.
        self.assertIn(f"POST {TRANSACTION} 200", self.silent_log)

    def test_progress_counts_the_announced_lengths_of_the_components(self):
        total = sum((self.forged / "components" / name).stat().st_size for name in (CABINET, KEPT))
        cabinet = (self.forged / "components" / CABINET).stat().st_size
        progress = [tuple(map(int, e.split()[1:])) for e in self.refused if e.startswith("progress ")]
        received = [p for p in progress if p[0] > 0]
        self.assertTrue(received, self.refused)
        # The cabinet comes first (names ascending); the file to keep counts
        # on top of the cabinet's announced length.
        for got, percent in received:
            self.assertIn(percent, (got * 100 // total, (cabinet + got) * 100 // total), (got, percent, total))
        self.assertEqual(received[-1][1], 100)

    def test_an_authentic_component_is_installed_by_the_installer(self):
        events = self.installed
        self.assertEqual(self.result(events), 2000)
        self.assertEqual(self.questions(events), [QUESTION + " -> 6"])
        self.assertEqual(self.message_boxes(events), [INSTALL_NOTICE])
        # The definition check waits for the next update.
        self.assertNotIn("notify 1 Connecting to the server...", events[events.index(f"notify 1 {DOWNLOADING}"):])
        self.assertIsNotNone(self.installer_text, "the installer's result box did not show")
        self.assertIn("Halvex Extra was installed in", self.installer_text)
        self.assertEqual((self.program / INSTALLED).read_bytes(), INSTALLED_TEXT.encode())
        kept = self.program / "HalvexComponent"
        self.assertEqual(sorted(p.name for p in kept.iterdir()), sorted([CABINET, CABINET + ".sig", KEPT, KEPT + ".sig"]))
        self.assertEqual((kept / CABINET).read_bytes(), self.cabinet.read_bytes())
        self.assertFalse((self.program / "HalvexComponentTemp").exists())
        request = re.findall(r"POST (\S+) 200", self.servers["good"].log_text())
        self.assertEqual(request.count(COMPONENTS), 2)


if __name__ == "__main__":
    e2e.main()
