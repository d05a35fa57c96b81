#!/usr/bin/env python3
"""Incoming text messages end to end: inbox.exe runs the registered
HalvexSMSF rule, which hands each message to the running HalvexPPC."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "testsupport"))
import e2e  # noqa: E402

SENDER = "+15550123"


class IncomingSmsEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.device = e2e.DeviceFixture()
        cls.infected = e2e.sample_sms_text()

    @classmethod
    def tearDownClass(cls):
        cls.device.close()

    def setUp(self):
        self.device.stop_programs()

    def start(self, protection, handling):
        self.device.set_word0(e2e.PROTECTION, protection)
        self.device.set_word0(e2e.HANDLING, handling)
        self.device.start_halvex()
        self.log_before = len(self.device.log())

    def new_log(self):
        log = self.device.log()
        return log[:len(log) - self.log_before]

    def inbox_texts(self):
        return [text for folder, _, text in self.device.messages() if folder == "Inbox"]

    def test_without_halvex_the_message_is_kept(self):
        self.assertEqual(self.device.sms(SENDER, self.infected + " (a)"), "kept")
        self.assertIn(self.infected + " (a)", self.inbox_texts())

    def test_protection_off_keeps_it_and_logs_nothing(self):
        self.start(protection=0, handling=1)
        self.assertEqual(self.device.sms(SENDER, self.infected), "kept")
        self.assertIn(self.infected, self.inbox_texts())
        self.assertEqual(self.new_log(), [])

    def test_auto_delete_logs_detection_then_deletion(self):
        self.start(protection=1, handling=1)
        before = self.inbox_texts().count(self.infected)
        self.assertEqual(self.device.sms(SENDER, self.infected, name="Prize Desk"), "deleted")
        self.assertEqual(self.inbox_texts().count(self.infected), before)
        codes = [code for code, _ in self.new_log()]
        self.assertEqual(codes, [107, 104], "the two newest records are 107 and 104")
        self.assertIn("Halvex.Sample.Sms", self.new_log()[1][1])
        # A clean text stays in the Inbox.
        self.assertEqual(self.device.sms(SENDER, "See you at eight"), "kept")
        self.assertIn("See you at eight", self.inbox_texts())

    def test_manual_handling_answered_no_keeps_it(self):
        self.start(protection=1, handling=0)
        answer = self.device.sms_in_background(SENDER, self.infected)
        question = e2e.device_ui.text(self.device.dir, "Virus found", timeout_ms=20000)
        self.assertIsNotNone(question, "HalvexPPC asks before deleting")
        self.assertIn("Halvex.Sample.Sms", question)
        self.assertTrue(e2e.device_ui.click(self.device.dir, "Virus found", "No"))
        self.assertEqual(answer(), "kept")
        self.assertEqual([code for code, _ in self.new_log()], [104])
        self.assertIn(self.infected, self.inbox_texts())


if __name__ == "__main__":
    e2e.main()
