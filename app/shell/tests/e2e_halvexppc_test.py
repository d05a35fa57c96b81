#!/usr/bin/env python3
"""HalvexPPC end to end in a device: one instance, its event log, exit."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "testsupport"))
import e2e  # noqa: E402
from e2e import dev, device_ui  # noqa: E402

EXIT_COMMAND = 40006


class HalvexPPCEndToEnd(unittest.TestCase):
    def setUp(self):
        self.device = e2e.DeviceFixture()

    def tearDown(self):
        self.device.close()

    def test_second_start_exits_zero_and_exit_command_is_logged(self):
        self.device.start_halvex()
        self.assertEqual(self.device.log()[0], (101, "Start program"))
        # A second copy hands over to the first and ends with 0.
        self.assertEqual(dev.run(self.device.dir, "HalvexPPC.exe", timeout=60), 0)
        self.assertTrue(device_ui.wait(self.device.dir, timeout_ms=2000), "the first one still runs")
        self.assertEqual([c for c, _ in self.device.log()].count(101), 1, "the second copy logged nothing")

        self.assertTrue(device_ui.command(self.device.dir, EXIT_COMMAND))
        self.assertTrue(device_ui.click(self.device.dir, "Exit", "OK", timeout_ms=10000), "the exit question")
        self.assertTrue(device_ui.wait(self.device.dir, timeout_ms=15000, gone=True), "HalvexPPC ended")
        self.assertEqual(self.device.log()[0], (102, "Exit program"))

    def test_exit_answered_cancel_keeps_running(self):
        self.device.start_halvex()
        self.assertTrue(device_ui.command(self.device.dir, EXIT_COMMAND))
        self.assertTrue(device_ui.click(self.device.dir, "Exit", "Cancel", timeout_ms=10000))
        self.assertTrue(device_ui.wait(self.device.dir, timeout_ms=3000))
        self.assertNotIn(102, [c for c, _ in self.device.log()])


if __name__ == "__main__":
    e2e.main()
