#!/usr/bin/env python3
"""The real-time monitor end to end: files copied into a running device from
Linux are checked by HalvexPPC and deleted or kept; the storage-card prompt
follows the device's age; command 40079 switches the checks."""

import os
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "testsupport"))
import e2e  # noqa: E402
from e2e import dev, device_ui, wait_until  # noqa: E402
import device_card  # noqa: E402

MONITOR_TYPES = (8, 4)   # index 0: every file, 1: executables and cabinets
PROTECTION_COMMAND = 40079
SCAN_COMMAND = 40010
ASK_CAPTION = "Virus found"
CARD_CAPTION = "Storage card"


def infected_sample():
    return Path(os.environ.get("HALVEX_BUILD_NATIVE", e2e.REPO / "build" / "native")) / "samples" / \
        "generated" / "sample-dropper.exe"


class MonitorEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.device = e2e.DeviceFixture()
        cls.root = cls.device.dir / "root"
        cls.docs = cls.root / "My Documents"

    @classmethod
    def tearDownClass(cls):
        cls.device.close()

    def setUp(self):
        self.device.stop_programs()

    def start(self, handling, protection=1, monitor_types=0, uptime_ms=600000):
        self.device.set_word0(e2e.PROTECTION, protection)
        self.device.set_word0(e2e.HANDLING, handling)
        self.device.set_word0(MONITOR_TYPES, monitor_types)
        self.device.start_halvex(uptime_ms=uptime_ms)

    def device_path(self, path):
        return "D:\\" + str(path.relative_to(self.root)).replace("/", "\\")

    def codes_for(self, path):
        """The log codes whose text names path, oldest first."""
        name = self.device_path(path)
        return [code for code, text in reversed(self.device.log()) if name in text]

    def copy_infected(self, path):
        shutil.copyfile(infected_sample(), path)

    def test_auto_delete_of_files_copied_in_from_linux(self):
        self.start(handling=1)
        infected = self.docs / "dropper.exe"
        clean = self.docs / "clean.exe"
        fresh = self.docs / "Fresh" / "Inner"
        started = time.time()
        self.copy_infected(infected)
        clean.write_bytes(os.urandom(5000))
        fresh.mkdir(parents=True)   # a folder made a moment before its file
        self.copy_infected(fresh / "inside.exe")
        self.assertTrue(wait_until(lambda: not infected.exists(), timeout=15), "the infected copy is deleted")
        print(f"\n  infected copy gone {time.time() - started:.2f} s after it was written", file=sys.stderr)
        self.assertTrue(wait_until(lambda: 107 in self.codes_for(infected)))
        self.assertEqual(self.codes_for(infected), [104, 107])
        self.assertTrue(wait_until(lambda: not (fresh / "inside.exe").exists(), timeout=15),
                        "caught in the folder made the same moment")
        self.assertTrue(clean.exists())
        self.assertEqual(self.codes_for(clean), [])

    def test_a_temporary_name_is_checked_after_its_rename(self):
        self.start(handling=1)
        temp = self.docs / "get.tmp"
        final = self.docs / "get.exe"
        self.copy_infected(temp)
        barrier = self.docs / "barrier1.exe"
        self.copy_infected(barrier)
        self.assertTrue(wait_until(lambda: 107 in self.codes_for(barrier)))
        self.assertTrue(temp.exists(), "not checked under its temporary name")
        os.rename(temp, final)
        self.assertTrue(wait_until(lambda: 107 in self.codes_for(final)))
        self.assertEqual(self.codes_for(final), [104, 107])
        self.assertEqual(self.codes_for(temp), [])

    def test_ask_answered_no_keeps_the_file_and_yes_deletes_it(self):
        self.start(handling=0)
        for answer, name, code, stays in (("No", "kept.exe", 108, True), ("Yes", "asked.exe", 107, False)):
            path = self.docs / name
            self.copy_infected(path)
            self.assertIn(self.device_path(path), device_ui.text(self.device.dir, ASK_CAPTION, timeout_ms=15000) or "")
            self.assertTrue(device_ui.click(self.device.dir, ASK_CAPTION, answer))
            self.assertTrue(wait_until(lambda: code in self.codes_for(path)), answer)
            self.assertEqual(self.codes_for(path), [104, code])
            self.assertEqual(path.exists(), stays)

    def reinsert_card(self):
        device_card.remove(self.device.dir)
        device_card.insert(self.device.dir)

    def test_card_prompt_follows_the_devices_age(self):
        self.start(handling=1, uptime_ms=50000)
        dev.set_uptime(self.device.dir, 60000)
        self.reinsert_card()
        self.assertIsNone(device_ui.text(self.device.dir, CARD_CAPTION, timeout_ms=3000), "no prompt at 60 s")
        dev.set_uptime(self.device.dir, 101000)
        for attempt in range(2):  # at 101 s, and every insertion after
            self.reinsert_card()
            self.assertTrue(device_ui.click(self.device.dir, CARD_CAPTION, "No", timeout_ms=10000), attempt)

    def test_card_prompt_yes_during_a_scan_stops_it_and_scans_the_device(self):
        bulk = self.root / "Bulk"
        bulk.mkdir(exist_ok=True)
        for i in range(40000):  # a scan that runs for a while
            (bulk / f"f{i}.exe").write_bytes(b"MZ")
        self.start(handling=1)
        self.assertTrue(device_ui.command(self.device.dir, SCAN_COMMAND))
        self.assertTrue(wait_until(lambda: [c for c, _ in self.device.log()].count(103) == 1))
        self.reinsert_card()
        self.assertTrue(device_ui.click(self.device.dir, CARD_CAPTION, "Yes", timeout_ms=10000))
        self.assertTrue(wait_until(lambda: [c for c, _ in self.device.log()].count(103) == 2, timeout=120),
                        "a whole-device scan follows the stopped one")
        shutil.rmtree(bulk)

    def protection_stored(self):
        """Bit 14 of settings word 0, which the switch writes last."""
        data = (self.device.program / "Config.dat").read_bytes()
        return (int.from_bytes(data[0:2], "little") >> e2e.PROTECTION[0]) & 1

    def test_protection_command_stops_and_starts_the_checks(self):
        self.start(handling=1)
        self.assertTrue(device_ui.command(self.device.dir, PROTECTION_COMMAND))
        self.assertTrue(wait_until(lambda: self.protection_stored() == 0))
        self.assertEqual(self.device.log()[0][0], 106)
        unchecked = self.docs / "while_off.exe"
        self.copy_infected(unchecked)
        self.assertTrue(device_ui.command(self.device.dir, PROTECTION_COMMAND))
        self.assertTrue(wait_until(lambda: self.protection_stored() == 1))
        checked = self.docs / "while_on.exe"
        self.copy_infected(checked)
        self.assertTrue(wait_until(lambda: 107 in self.codes_for(checked)))
        self.assertTrue(unchecked.exists(), "a file made while protection was off is not checked")
        self.assertEqual(self.codes_for(unchecked), [])
        self.assertEqual([c for c, _ in self.device.log()].count(106), 2)

if __name__ == "__main__":
    e2e.main()
