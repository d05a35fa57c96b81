#!/usr/bin/env python3
"""The recommendation end to end: contacts added with `device contact add`,
the view opened with 40136 in the running HalvexPPC, rows ticked with the
handset's action key, and the texts the device's SMS provider recorded
(`device sent`). Taps on rows are checked in the view's own tests, where
the list reports its rows' rectangles."""

import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "testsupport"))
import e2e  # noqa: E402
import device_contacts  # noqa: E402
import device_sent  # noqa: E402
import device_ui  # noqa: E402
import halvex_device as dev  # noqa: E402

RECOMMEND = 40136
SEND = 40147
CAPTION = "Halvex Anti-Virus"  # the warnings' and the question's caption
RESULT_CAPTION = "Recommend"
LINK = "Halvex Mobile Anti-Virus World Leading Security Service!http://hvx.mobi/k?u=0&m={}&l=en_US"
CONTACTS = [("Ann", "13800000001"), ("Bob", "+8613800000002"), ("Carla", "13800000003")]


def screen(device):
    """Width, height and RGB rows of the device's screen."""
    bmp = Path(device.base) / "screen.bmp"
    dev.run(device.dir, "\\Windows\\hxshot.exe", [dev.unix_to_wine(bmp)], timeout=60)
    try:
        return dev.read_bmp(bmp)
    finally:
        bmp.unlink(missing_ok=True)


class RecommendEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.device = e2e.DeviceFixture()
        for name, number in CONTACTS:
            device_contacts.add(cls.device.dir, name, number)
        device_contacts.add(cls.device.dir, "NoMobile")

    @classmethod
    def tearDownClass(cls):
        cls.device.close()

    def setUp(self):
        self.device.stop_programs()
        self.device.start_halvex()

    def open_view(self):
        self.assertTrue(device_ui.command(self.device.dir, RECOMMEND))
        self.assertTrue(device_ui.click(self.device.dir, CAPTION, "Yes"))

    def test_declining_the_question_leaves_the_main_screen_as_it_was(self):
        before = screen(self.device)
        self.assertTrue(device_ui.command(self.device.dir, RECOMMEND))
        self.assertIn("Recommend", device_ui.text(self.device.dir, CAPTION))
        self.assertTrue(device_ui.click(self.device.dir, CAPTION, "No"))
        self.assertTrue(device_ui.wait(self.device.dir, cls="#32770", title=CAPTION, gone=True))
        after = e2e.wait_until(lambda: (lambda s: s if s == before else None)(screen(self.device)), timeout=5)
        self.assertEqual(after, before, "the main screen shows as before")

    def test_nothing_ticked_warns_then_three_ticked_send_three_texts(self):
        before = len(device_sent.sent(self.device.dir))
        self.open_view()
        time.sleep(1)  # the loader's rows
        self.assertTrue(device_ui.command(self.device.dir, SEND))
        self.assertIn("No contact is chosen", device_ui.text(self.device.dir, CAPTION))
        self.assertTrue(device_ui.click(self.device.dir, CAPTION, "OK"))
        self.assertEqual(len(device_sent.sent(self.device.dir)), before, "nothing sent")

        # Row 0 has the focus: the action key ticks it, and the two below.
        self.assertTrue(device_ui.key(self.device.dir, "return", "down", "return", "down", "return"))
        self.assertTrue(device_ui.command(self.device.dir, SEND))
        self.assertEqual(device_ui.text(self.device.dir, RESULT_CAPTION, timeout_ms=30000), "Done!")
        self.assertTrue(device_ui.click(self.device.dir, RESULT_CAPTION, "OK"))
        sent = device_sent.sent(self.device.dir)[before:]
        self.assertEqual([(number, text) for _, number, text in sent],
                         [(number, LINK.format(number)) for _, number in CONTACTS])


class SixtyContactsEndToEnd(unittest.TestCase):
    """61 contacts ticked with the handset's keys: the 61st is refused."""

    @classmethod
    def setUpClass(cls):
        cls.device = e2e.DeviceFixture()
        cls.numbers = [f"1390000{1000 + i}" for i in range(61)]
        for i, number in enumerate(cls.numbers):
            device_contacts.add(cls.device.dir, f"Friend{i:02d}", number)
        cls.device.start_halvex()

    @classmethod
    def tearDownClass(cls):
        cls.device.close()

    def test_the_sixty_first_tick_is_refused_with_the_warning(self):
        self.assertTrue(device_ui.command(self.device.dir, RECOMMEND))
        self.assertTrue(device_ui.click(self.device.dir, CAPTION, "Yes"))
        time.sleep(1)  # the loader's rows
        keys = ["return"] + ["down", "return"] * 60  # row 0 is focused: tick it and the 60 below
        self.assertTrue(device_ui.key(self.device.dir, *keys))
        self.assertIn("at most 60", device_ui.text(self.device.dir, CAPTION))
        self.assertTrue(device_ui.click(self.device.dir, CAPTION, "OK"))

        self.assertTrue(device_ui.command(self.device.dir, SEND))
        self.assertEqual(device_ui.text(self.device.dir, RESULT_CAPTION, timeout_ms=30000), "Done!")
        self.assertTrue(device_ui.click(self.device.dir, RESULT_CAPTION, "OK"))
        sent = [number for _, number, _ in device_sent.sent(self.device.dir)]
        self.assertEqual(sent, self.numbers[:60], "the first sixty, not the sixty-first")


if __name__ == "__main__":
    e2e.main()
