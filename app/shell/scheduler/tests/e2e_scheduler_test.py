#!/usr/bin/env python3
"""The scan schedule end to end: a weekly scan whose stored time lies in the
past is asked about at the first schedule check after the start, and Yes
scans the whole device."""

import datetime
import os
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "testsupport"))
import e2e  # noqa: E402
from e2e import device_ui, wait_until  # noqa: E402

SCHEDULE_CAPTION = "Scheduled task"
SCAN_WEEKLY = 1


def infected_sample():
    return Path(os.environ.get("HALVEX_BUILD_NATIVE", e2e.REPO / "build" / "native")) / "samples" / \
        "generated" / "sample-dropper.exe"


class SchedulerEndToEnd(unittest.TestCase):
    def setUp(self):
        self.device = e2e.DeviceFixture()

    def tearDown(self):
        self.device.close()

    def test_scan_time_in_the_past_asks_within_a_minute_and_yes_scans_the_whole_device(self):
        # Protection off, so the monitor leaves the planted file to the scan.
        self.device.set_word0(e2e.PROTECTION, 0)
        self.device.set_word1(e2e.SCAN_SCHEDULE, SCAN_WEEKLY)
        self.device.set_schedule_time(e2e.SCAN_TIME_OFFSET, 2008)
        deep = self.device.dir / "root" / "My Documents" / "Deep" / "Deeper"
        deep.mkdir(parents=True)
        shutil.copyfile(infected_sample(), deep / "dropper.exe")
        never = self.device.last_scan_text()

        started = time.time()
        self.device.start_halvex()
        question = device_ui.text(self.device.dir, SCHEDULE_CAPTION, timeout_ms=65000)
        waited = time.time() - started
        self.assertIsNotNone(question, "the scan question showed")
        self.assertIn("scan", question.lower())
        self.assertLess(waited, 60.0 + 5.0, "asked at the first check, 50 s after the start")
        print(f"\n  scan question {waited:.1f} s after the start", file=sys.stderr)

        today = datetime.date.today()
        stored = self.device.schedule_time(e2e.SCAN_TIME_OFFSET)
        self.assertGreater(datetime.date(*stored[:3]), today, "the scan time moved a week on before the question")
        self.assertIn(stored[3], (16, 17, 18))

        self.assertTrue(device_ui.click(self.device.dir, SCHEDULE_CAPTION, "Yes"))
        self.assertTrue(wait_until(lambda: self.device.last_scan_text() != never, timeout=180), "the scan ended")
        log = self.device.log()
        codes = [code for code, _ in log]
        self.assertIn(103, codes, "a scan was logged")
        self.assertTrue(any(code == 104 and "Deeper\\dropper.exe" in text for code, text in log),
                        "the scan went through the whole device: " + repr(log[:5]))
        self.assertEqual(self.device.schedule_time(e2e.SCAN_TIME_OFFSET), stored,
                         "a scheduled scan's end leaves the schedule time")


if __name__ == "__main__":
    e2e.main()
