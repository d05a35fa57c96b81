#!/usr/bin/env python3
"""The settings dialog end to end, driven from outside as a finger would:
the dialog opened with the Settings command, its pages chosen by tapping
their tabs, check boxes tapped, combo boxes dropped by a tap and set with
the arrow keys, and Save tapped on the soft-key bar. Each page's save
changes exactly its bits of "Config.dat" (and "HXConfig.dat" for the
connection) and takes effect at once; a weekly scan set on the schedule
page, with its time then stored in the past, is asked about within a
minute and Yes scans the whole device."""

import datetime
import os
import shutil
import struct
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "testsupport"))
import e2e  # noqa: E402
from e2e import device_ui, wait_until  # noqa: E402
import device_scan  # noqa: E402

SETTINGS_COMMAND = 1003
SAVE_COMMAND = 40023
EXIT_COMMAND = 40006
CLOSE_DETECTIONS_COMMAND = 40045
CHANGE_SETTINGS = 106

# Config.dat: (word offset, shift, width) of each option.
SCAN_FILE_TYPES = (0, 0, 4)
HANDLING = (0, 4, 4)
MONITOR_FILE_TYPES = (0, 8, 4)
PROTECTION = (0, 14, 1)
START_AT_POWER_ON = (0, 15, 1)
UPDATE_SCHEDULE = (2, 0, 4)
SCAN_SCHEDULE = (2, 4, 4)
ARCHIVES = (2, 8, 4)
LOG_SIZE = (2, 12, 2)
SCAN_HANDLING = (2, 14, 2)
SCAN_TIME = range(4, 14)
UPDATE_TIME = range(14, 24)

# The pages' controls.
SCAN_FILE_TYPES_COMBO, SCAN_HANDLING_COMBO, ARCHIVES_COMBO = 1007, 1009, 1010
PROTECTION_CHECK, POWER_ON_CHECK, MONITOR_TYPES_COMBO = 1005, 1006, 1012
SCAN_SCHEDULE_COMBO, UPDATE_SCHEDULE_COMBO = 1013, 1015
LOG_SIZE_COMBO, CONNECTION_COMBO = 1016, 1030

SHORTCUT = "Halvex Anti-Virus.lnk"
SCHEDULE_CAPTION = "Scheduled task"


def infected_sample():
    return Path(os.environ.get("HALVEX_BUILD_NATIVE", e2e.REPO / "build" / "native")) / "samples" / \
        "generated" / "sample-dropper.exe"


def field(data, where):
    offset, shift, width = where
    word, = struct.unpack_from("<H", data, offset)
    return (word >> shift) & ((1 << width) - 1)


def changed_bits(before, after):
    """{(byte offset, bit)} of every bit that differs."""
    return {(i, bit) for i, (a, b) in enumerate(zip(before, after)) for bit in range(8) if (a ^ b) >> bit & 1}


def bits_of(*fields):
    """{(byte offset, bit)} of option fields and whole byte ranges."""
    out = set()
    for f in fields:
        if isinstance(f, range):
            out |= {(i, bit) for i in f for bit in range(8)}
        else:
            offset, shift, width = f
            out |= {(offset + (shift + k) // 8, (shift + k) % 8) for k in range(width)}
    return out


def schedule_date(data, offset):
    minute, hour, day, month, year = struct.unpack_from("<5H", data, offset)
    return datetime.date(year, month, day), hour


class SettingsDriver:
    """The dialog as a user works it; every step waits for what it did to
    show before the next one."""

    def __init__(self, device_dir):
        self.dir = device_dir

    def controls(self):
        return device_ui.controls(self.dir) or []

    def find(self, cls, ident=None, text=None):
        for c in self.controls():
            if c.cls == cls and (ident is None or c.id == ident) and (text is None or c.text == text):
                return c
        return None

    def open(self):
        assert device_ui.command(self.dir, SETTINGS_COMMAND)
        assert wait_until(lambda: self.find("tab", text="Scan"), timeout=15), "the settings dialog opened"

    def show_page(self, name):
        tab = self.find("tab", text=name)
        assert tab, f"a tab {name!r}: {self.controls()}"
        assert device_ui.tap_control(self.dir, tab)
        assert wait_until(lambda: (self.find("tab", text=name) or tab).state == "selected"), f"page {name} shown"

    def choose(self, combo_id, index):
        """Drops the combo box with a tap and moves to item index with the
        arrow keys; returns the text it then shows."""
        combo = self.find("ComboBox", combo_id)
        assert combo, f"combo {combo_id} shows"
        assert device_ui.tap_control(self.dir, combo)
        assert wait_until(lambda: self.find("ComboBox", combo_id).state.endswith(" open")), "its list dropped"
        current = int(combo.state.split("/")[0])
        keys = ["down"] * (index - current) if index >= current else ["up"] * (current - index)
        assert device_ui.key(self.dir, *keys, "return")
        assert wait_until(lambda: self.find("ComboBox", combo_id).state.startswith(f"{index}/")), \
            f"item {index} of combo {combo_id} chosen: {self.find('ComboBox', combo_id)}"
        assert wait_until(lambda: not self.find("ComboBox", combo_id).state.endswith(" open"))
        return self.find("ComboBox", combo_id).text

    def toggle(self, check_id):
        box = self.find("Button", check_id)
        assert box and box.state in ("checked", "unchecked"), f"check box {check_id} shows"
        assert device_ui.tap_control(self.dir, box)
        assert wait_until(lambda: self.find("Button", check_id).state != box.state), f"check box {check_id} toggled"
        return self.find("Button", check_id).state == "checked"

    def save(self):
        key = self.find("softkey", SAVE_COMMAND)
        assert key and key.text == "Save", f"the Save soft key shows: {self.controls()}"
        assert device_ui.tap_control(self.dir, key)
        assert wait_until(lambda: not self.find("tab"), timeout=15), "the dialog closed"


class SettingsDialogEndToEnd(unittest.TestCase):
    def setUp(self):
        self.device = None

    def tearDown(self):
        if self.device:
            self.device.close()

    def config(self):
        return (self.device.program / "Config.dat").read_bytes()

    def change_settings_count(self):
        return [code for code, _ in self.device.log()].count(CHANGE_SETTINGS)

    def saved(self, dialog, before_count):
        dialog.save()
        self.assertTrue(wait_until(lambda: self.change_settings_count() == before_count + 1), "the save was logged")

    def check_only(self, before, after, *fields):
        extra = changed_bits(before, after) - bits_of(*fields)
        self.assertEqual(extra, set(), "bits outside the page's own changed")

    def test_each_pages_save_changes_exactly_its_bits_and_applies_at_once(self):
        self.device = e2e.DeviceFixture()
        docs = self.device.dir / "root" / "My Documents"
        startup = self.device.dir / "root" / "Windows" / "StartUp" / SHORTCUT
        # Real-time checks delete at once; a big log to trim later.
        self.device.set_word0(e2e.HANDLING, 1)
        self.device.set_word1((LOG_SIZE[1], LOG_SIZE[2]), 2)
        for n in range(60):
            shutil.copyfile(infected_sample(), docs / f"planted{n:02}.exe")
        self.device.set_word0(e2e.PROTECTION, 0)
        self.device.set_word0((START_AT_POWER_ON[1], START_AT_POWER_ON[2]), 0)
        startup.unlink()
        self.device.start_halvex()
        device_scan.scan_whole_device(self.device.dir)
        self.assertGreater(len(self.device.log()), 60)
        # Back to the main screen, where Settings is.
        self.assertTrue(device_ui.command(self.device.dir, CLOSE_DETECTIONS_COMMAND))
        self.assertTrue(wait_until(lambda: not SettingsDriver(self.device.dir).find("SysListView32")))
        dialog = SettingsDriver(self.device.dir)
        hx_before = (self.device.program / "HXConfig.dat").read_bytes()

        # The scan page.
        before, count = self.config(), self.change_settings_count()
        dialog.open()
        self.assertEqual(dialog.choose(SCAN_FILE_TYPES_COMBO, 1), "All files")
        self.assertEqual(dialog.choose(SCAN_HANDLING_COMBO, 1), "Auto delete")
        self.assertEqual(dialog.choose(ARCHIVES_COMBO, 0), "Scan without extracting")
        self.saved(dialog, count)
        after = self.config()
        self.assertEqual([field(after, f) for f in (SCAN_FILE_TYPES, SCAN_HANDLING, ARCHIVES)], [1, 1, 0])
        self.check_only(before, after, SCAN_FILE_TYPES, SCAN_HANDLING, ARCHIVES)

        # The protection page: protection and start at power-on switched on,
        # executables only.
        before, count = after, self.change_settings_count()
        dialog.open()
        dialog.show_page("Protection")
        self.assertTrue(dialog.toggle(PROTECTION_CHECK))
        self.assertTrue(dialog.toggle(POWER_ON_CHECK))
        self.assertEqual(dialog.choose(MONITOR_TYPES_COMBO, 1), "Executable files")
        self.saved(dialog, count)
        after = self.config()
        self.assertEqual([field(after, f) for f in (PROTECTION, START_AT_POWER_ON, MONITOR_FILE_TYPES)], [1, 1, 1])
        # The scan page, shown first again, is saved with the values it showed.
        self.check_only(before, after, PROTECTION, START_AT_POWER_ON, MONITOR_FILE_TYPES)
        self.assertTrue(startup.is_file(), "the shortcut is in the startup folder")
        self.assertEqual(startup.read_bytes(), (self.device.program / SHORTCUT).read_bytes())
        watched = docs / "after_on.exe"
        shutil.copyfile(infected_sample(), watched)
        self.assertTrue(wait_until(lambda: not watched.exists(), timeout=15), "the monitor runs at once")

        # And off again: the monitor stops and the shortcut goes.
        before, count = after, self.change_settings_count()
        dialog.open()
        dialog.show_page("Protection")
        self.assertFalse(dialog.toggle(PROTECTION_CHECK))
        self.assertFalse(dialog.toggle(POWER_ON_CHECK))
        self.saved(dialog, count)
        after = self.config()
        self.assertEqual([field(after, f) for f in (PROTECTION, START_AT_POWER_ON)], [0, 0])
        self.check_only(before, after, PROTECTION, START_AT_POWER_ON)
        self.assertFalse(startup.exists(), "the startup shortcut is deleted")
        unwatched = docs / "after_off.exe"
        shutil.copyfile(infected_sample(), unwatched)

        # The schedule page: both times move on from today.
        before, count = after, self.change_settings_count()
        dialog.open()
        dialog.show_page("Schedule")
        self.assertEqual(dialog.choose(SCAN_SCHEDULE_COMBO, 2), "Every 10 days")
        self.assertEqual(dialog.choose(UPDATE_SCHEDULE_COMBO, 2), "Every 15 days")
        today = datetime.date.today()
        self.saved(dialog, count)
        after = self.config()
        self.assertEqual([field(after, f) for f in (SCAN_SCHEDULE, UPDATE_SCHEDULE)], [2, 2])
        self.check_only(before, after, SCAN_SCHEDULE, UPDATE_SCHEDULE, SCAN_TIME, UPDATE_TIME)
        scan_day, scan_hour = schedule_date(after, SCAN_TIME.start)
        update_day, update_hour = schedule_date(after, UPDATE_TIME.start)
        self.assertIn((scan_day - today).days, (10, 11), "ten days on (a day more past midnight)")
        self.assertIn(scan_hour, (16, 17, 18))
        self.assertIn((update_day - today).days, (15, 16))
        self.assertIn(update_hour, (17, 18, 19))
        self.assertTrue(unwatched.exists(), "a file made while protection was off stays unchecked")

        # The log page: 50 items trims the log at once; the other connection.
        before, count = after, self.change_settings_count()
        dialog.open()
        dialog.show_page("Log")
        connection = dialog.find("ComboBox", CONNECTION_COMBO)
        self.assertEqual(connection.state, "0/2", "the device's two connections, the stored one chosen")
        self.assertEqual(dialog.choose(LOG_SIZE_COMBO, 0), "50 items")
        chosen = dialog.choose(CONNECTION_COMBO, 1)
        self.saved(dialog, count)
        after = self.config()
        self.assertEqual(field(after, LOG_SIZE), 0)
        self.check_only(before, after, LOG_SIZE)
        self.assertIn(len(self.device.log()), range(40, 51), "the log was trimmed at once")
        hx_after = (self.device.program / "HXConfig.dat").read_bytes()
        self.assertEqual(len(hx_after), 464)
        self.assertNotEqual(hx_after, hx_before)
        self.assertEqual(hx_after[0:256].decode("utf-16-le").split("\0", 1)[0], chosen)
        self.assertEqual(hx_after[320:448].decode("utf-16-le").split("\0", 1)[0], "10.0.0.172:80",
                         "the second connection goes through its proxy")

    def test_weekly_scan_set_on_the_schedule_page_is_asked_about_and_scans_the_whole_device(self):
        self.device = e2e.DeviceFixture(vga=True)
        self.device.set_word0(e2e.PROTECTION, 0)
        deep = self.device.dir / "root" / "My Documents" / "Deep" / "Deeper"
        deep.mkdir(parents=True)
        shutil.copyfile(infected_sample(), deep / "dropper.exe")
        self.device.start_halvex()
        dialog = SettingsDriver(self.device.dir)
        dialog.open()
        dialog.show_page("Schedule")
        self.assertEqual(dialog.choose(SCAN_SCHEDULE_COMBO, 1), "Weekly")
        count = self.change_settings_count()
        self.saved(dialog, count)
        stored = self.config()
        self.assertEqual(field(stored, SCAN_SCHEDULE), 1)
        scan_day, _ = schedule_date(stored, SCAN_TIME.start)
        self.assertIn((scan_day - datetime.date.today()).days, (7, 8))

        # The handset is off until the scan time has passed.
        self.assertTrue(device_ui.command(self.device.dir, EXIT_COMMAND))
        self.assertTrue(device_ui.click(self.device.dir, "Exit", "OK", timeout_ms=10000))
        self.assertTrue(device_ui.wait(self.device.dir, timeout_ms=15000, gone=True), "HalvexPPC ended")
        self.device.set_schedule_time(e2e.SCAN_TIME_OFFSET, 2008)
        never = self.device.last_scan_text()
        started = time.time()
        self.device.start_halvex()
        question = device_ui.text(self.device.dir, SCHEDULE_CAPTION, timeout_ms=65000)
        self.assertIsNotNone(question, "the scan question showed")
        self.assertIn("scan", question.lower())
        self.assertLess(time.time() - started, 60.0 + 5.0)
        self.assertTrue(device_ui.click(self.device.dir, SCHEDULE_CAPTION, "Yes"))
        self.assertTrue(wait_until(lambda: self.device.last_scan_text() != never, timeout=180), "the scan ended")
        self.assertTrue(any(code == 104 and "Deeper\\dropper.exe" in text for code, text in self.device.log()),
                        "the scan went through the whole device")


if __name__ == "__main__":
    e2e.main()
