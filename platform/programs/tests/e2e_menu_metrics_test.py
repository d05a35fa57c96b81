#!/usr/bin/env python3
"""The device's popup and tray menus follow its density: a VGA handset's
menu font and item are twice a QVGA one's, in pixels."""

import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "testsupport"))
import e2e  # noqa: E402
from e2e import device_ui  # noqa: E402

METRICS = re.compile(r"font (\d+) item (\d+)")


def menu_metrics(vga):
    fixture = e2e.DeviceFixture(vga=vga)
    try:
        code, out = device_ui.hxctl(fixture.dir, "menu-metrics")
    finally:
        fixture.close()
    found = METRICS.search(out or "")
    if code != 0 or not found:
        raise AssertionError(f"hxctl menu-metrics failed ({code}): {out!r}")
    return int(found.group(1)), int(found.group(2))


class MenuMetricsEndToEnd(unittest.TestCase):
    def test_vga_menus_are_twice_the_qvga_pixels(self):
        qvga_font, qvga_item = menu_metrics(vga=False)
        vga_font, vga_item = menu_metrics(vga=True)
        self.assertGreater(qvga_font, 0)
        self.assertEqual(vga_font, 2 * qvga_font, "the menu font at 192 dpi")
        self.assertEqual(vga_item, 2 * qvga_item, "a menu item at 192 dpi")


if __name__ == "__main__":
    e2e.main()
