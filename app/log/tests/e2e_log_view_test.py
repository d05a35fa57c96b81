#!/usr/bin/env python3
"""The log view end to end: in a device, the view's rows are the records
that `device log` prints, in the same order; on a VGA handset every row
shows its texts where the list put them."""

import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "testsupport"))
import e2e  # noqa: E402
from e2e import dev, device_ui, wait_until  # noqa: E402

EXIT_COMMAND = 40006
PROTECTION_COMMAND = 40079
LOG_COMMAND, DETAILS_COMMAND, CLEAR_COMMAND, BACK_COMMAND = 40013, 40098, 40084, 40089
DETAILS_CAPTION = "Log record"
TEST_PROGRAM = "log_view_tests.exe"
NAMES = {101: "Start program", 102: "Exit program", 103: "Virus scan", 104: "Virus detected",
         105: "Clear all logs", 106: "Change settings", 107: "Deleting virus succeeded"}


def copy_test_program(device):
    shutil.copyfile(e2e.build_win() / "app" / "log" / TEST_PROGRAM, device.program / TEST_PROGRAM)


class LogViewEndToEnd(unittest.TestCase):
    def test_rows_are_the_records_device_log_prints_in_its_order(self):
        device = e2e.DeviceFixture()
        try:
            device.start_halvex()
            for _ in range(2):
                self.assertTrue(device_ui.command(device.dir, PROTECTION_COMMAND))
            self.assertTrue(wait_until(lambda: [c for c, _ in device.log()].count(106) == 2))
            self.assertTrue(device_ui.command(device.dir, EXIT_COMMAND))
            self.assertTrue(device_ui.click(device.dir, "Exit", "OK", timeout_ms=10000))
            self.assertTrue(device_ui.wait(device.dir, timeout_ms=15000, gone=True), "HalvexPPC ended")
            copy_test_program(device)
            code, out = dev.run_capture(device.dir, TEST_PROGRAM, ["--print-log-view"], timeout=120)
            self.assertEqual(code, 0, out)
            rows = [line.split("\t") for line in out.splitlines() if "\t" in line]
            log = e2e.device_log.read_log(device.program / "HalvexDB.cdb")
            self.assertEqual([c for _, c, _ in log][:5], [101, 102, 106, 106, 101], "this run's start comes first")
            self.assertEqual(len(rows), len(log))
            for number, (row, (stamp, code, _)) in enumerate(zip(rows, log), start=1):
                self.assertEqual(row, [f"{number}. {NAMES[code]}", stamp], f"row {number}")
        finally:
            device.close()

    def test_halvexppcs_log_view_read_from_outside_shows_the_records_and_clears_them(self):
        device = e2e.DeviceFixture()
        try:
            # The monitor deletes at once and logs the file's path.
            device.set_word0(e2e.HANDLING, 1)
            device.start_halvex()
            shutil.copyfile(e2e.native_stage().parent / "samples" / "generated" / "sample-dropper.exe",
                            device.dir / "root" / "My Documents" / "dropper.exe")
            self.assertTrue(wait_until(lambda: 107 in [c for c, _ in device.log()]))

            def rows():
                return [c for c in device_ui.controls(device.dir) or [] if c.cls == "row"]

            def expected():
                log = e2e.device_log.read_log(device.program / "HalvexDB.cdb")
                return [f"{n}. {NAMES[code]}\t{stamp}" for n, (stamp, code, _) in enumerate(log, start=1)]

            self.assertTrue(device_ui.command(device.dir, LOG_COMMAND))
            self.assertTrue(wait_until(rows), "the log view shows rows")
            self.assertEqual([r.text for r in rows()], expected(), "newest first, as device log prints them")

            # The detection's row, tapped: its details are its record's text.
            log = e2e.device_log.read_log(device.program / "HalvexDB.cdb")
            found = [code for _, code, _ in log].index(104)
            self.assertIn("dropper.exe", log[found][2])
            self.assertTrue(device_ui.tap_control(device.dir, rows()[found]))
            self.assertTrue(wait_until(lambda: rows()[found].state == "selected"))
            self.assertTrue(device_ui.command(device.dir, DETAILS_COMMAND))
            self.assertEqual(device_ui.text(device.dir, DETAILS_CAPTION), log[found][2])
            self.assertTrue(device_ui.click(device.dir, DETAILS_CAPTION, "OK"))

            self.assertTrue(device_ui.command(device.dir, CLEAR_COMMAND))
            self.assertTrue(wait_until(lambda: len(rows()) == 1), "only the clearing's own record is left")
            self.assertEqual([r.text for r in rows()], expected())
            self.assertEqual(rows()[0].text.split("\t")[0], "1. Clear all logs")
            self.assertTrue(device_ui.command(device.dir, BACK_COMMAND))
            self.assertTrue(wait_until(lambda: not rows()), "back on the main screen")
        finally:
            device.close()

    def test_every_row_is_shown_on_a_vga_handset(self):
        device = e2e.DeviceFixture(vga=True)
        try:
            copy_test_program(device)
            code, out = dev.run_capture(device.dir, TEST_PROGRAM,
                                        ["--gtest_filter=LogViewTest.EveryRowShowsItsTexts*"], timeout=300)
            self.assertEqual(code, 0, out[-3000:])
            self.assertIn("[  PASSED  ] 1 test", out)
            self.assertTrue((device.program / "log_view_480x640.bmp").is_file(), "checked at 480x640")
        finally:
            device.close()


if __name__ == "__main__":
    e2e.main()
