#!/usr/bin/env python3
"""The scan-folder chooser end to end: HalvexPPC in a device opens the
chooser on the device's root, a storage-card folder is opened and chosen
with the arrow keys, and the next scan reports only that folder's files.
Screens at 240x320, 480x640 and turned, each item's text drawn where the
tree says it is."""

import os
import shutil
import struct
import sys
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "testsupport"))
import e2e  # noqa: E402
from e2e import dev, device_ui, wait_until  # noqa: E402

CHOOSER_COMMAND = 128
CONFIRM_COMMAND = 40135
SCAN_COMMAND = 40010
LAST_SCAN = slice(34, 74)  # Config.dat: the last-scan text, written when a scan ends
CARD_IMAGE, FOLDER_IMAGE, OPEN_FOLDER_IMAGE = 3, 1, 0


def infected_sample():
    return Path(os.environ.get("HALVEX_BUILD_NATIVE", e2e.REPO / "build" / "native")) / "samples" / \
        "generated" / "sample-dropper.exe"


def read_png(path):
    """Width, height and RGB rows of a PNG as the device tool writes it
    (8-bit RGB, no filtering)."""
    data = Path(path).read_bytes()
    at, width, height, body = 8, 0, 0, b""
    while at < len(data):
        size, kind = struct.unpack_from(">I4s", data, at)
        chunk = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height = struct.unpack_from(">II", chunk)
        elif kind == b"IDAT":
            body += chunk
        at += 12 + size
    raw = zlib.decompress(body)
    stride = 1 + 3 * width
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def ink(image, rect):
    """Pixels of rect far from the colour of its top-left corner."""
    _, _, rows = image
    left, top, right, bottom = rect
    back = rows[top][3 * left:3 * left + 3]
    count = 0
    for y in range(top, bottom):
        for x in range(left, right):
            pixel = rows[y][3 * x:3 * x + 3]
            if sum(abs(a - b) for a, b in zip(pixel, back)) > 200:
                count += 1
    return count


class ChooserEndToEnd(unittest.TestCase):
    def make_device(self, vga=False):
        self.device = e2e.DeviceFixture(vga=vga)
        self.addCleanup(self.device.close)
        self.root = self.device.dir / "root"
        self.shots = Path(os.environ.get("HALVEX_E2E_SHOTS", self.device.base))

    def plant_infected(self, relative):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(infected_sample(), path)
        return path

    def items(self):
        items = device_ui.tree(self.device.dir)
        self.assertIsNotNone(items, "the chooser's tree shows")
        return items

    def item(self, text, depth):
        found = [i for i in self.items() if i[4] == text and i[0] == depth]
        self.assertEqual(len(found), 1, f"{text} at depth {depth} in {self.items()}")
        return found[0]

    def check_screen(self, name):
        """Saves the screen and checks every shown item's text is drawn in
        the rectangle the tree reports for it."""
        png = self.shots / f"{name}.png"
        dev.screenshot(self.device.dir, png)
        image = read_png(png)
        width, height, _ = image
        shown = [i for i in self.items() if i[3] and i[3][2] <= width and i[3][3] <= height]
        self.assertGreaterEqual(len(shown), 3, f"{name}: items on the screen")
        for depth, image_index, flags, rect, text in shown:
            self.assertGreater(ink(image, rect), 0, f"{name}: the text of {text!r} is drawn at {rect}")
        # Below the items the tree's empty background runs the screen's
        # whole width: the chooser took the turned screen.
        _, _, rows = image
        y = max(i[3][3] for i in shown) + 4
        self.assertEqual(rows[y][3 * (width - 2):3 * (width - 1)], rows[y][3:6], f"{name}: the tree's width")
        print(f"\n  {png}", file=sys.stderr)
        return shown

    def last_scan(self):
        return (self.device.program / "Config.dat").read_bytes()[LAST_SCAN]

    def test_a_card_folder_chosen_with_the_keys_is_all_the_next_scan_reports(self):
        self.make_device()
        chosen = self.plant_infected("Storage Card/Photos/holiday.exe")
        (self.root / "Storage Card" / "Photos" / "notes.txt").write_text("clean")
        self.plant_infected("Storage Card/outside.exe")
        self.plant_infected("My Documents/elsewhere.exe")
        self.device.start_halvex()

        self.assertTrue(device_ui.command(self.device.dir, CHOOSER_COMMAND))
        self.assertTrue(wait_until(lambda: device_ui.tree(self.device.dir), timeout=15), "the chooser opens")
        self.assertEqual([(i[0], i[1], i[4]) for i in self.items()], [(0, FOLDER_IMAGE, "\\")],
                         "it starts with the root alone, unread")

        self.assertTrue(device_ui.tree_open(self.device.dir, "\\Storage Card\\Photos"))
        root = self.item("\\", 0)
        self.assertEqual(root[1], OPEN_FOLDER_IMAGE)
        self.assertIn("e", root[2])
        card = self.item("Storage Card", 1)
        self.assertEqual(card[1], CARD_IMAGE, "the card shows as a card")
        self.assertIn("e", card[2])
        photos = self.item("Photos", 2)
        self.assertIn("s", photos[2], "the folder is selected")
        self.assertEqual(photos[1], FOLDER_IMAGE)
        self.assertNotIn("holiday.exe", [i[4] for i in self.items()], "a folder is read only when opened")
        self.check_screen("chooser-240x320")
        self.assertTrue(device_ui.turn(self.device.dir, 320, 240))
        self.assertTrue(wait_until(lambda: (self.item("Photos", 2)[3] or (0, 0, 0, 0))[2] <= 320, timeout=10))
        self.check_screen("chooser-320x240")
        self.assertTrue(device_ui.turn(self.device.dir, 240, 320))

        before = self.last_scan()
        self.assertTrue(device_ui.command(self.device.dir, CONFIRM_COMMAND))
        self.assertTrue(device_ui.command(self.device.dir, SCAN_COMMAND))
        self.assertTrue(wait_until(lambda: self.last_scan() != before, timeout=60), "the scan ends")
        log = self.device.log()
        scans = [i for i, (code, _) in enumerate(log) if code == 103]
        self.assertTrue(scans, "a scan was logged")
        found = [text for code, text in log[:scans[0]] if code == 104]
        self.assertEqual(len(found), 1, found)
        self.assertIn("\\Storage Card\\Photos\\holiday.exe", found[0])
        self.assertTrue(chosen.exists(), "manual handling: nothing deleted")

    def test_the_vga_screen_both_ways(self):
        self.make_device(vga=True)
        (self.root / "Storage Card" / "Photos").mkdir(parents=True, exist_ok=True)
        self.device.start_halvex()
        self.assertTrue(device_ui.command(self.device.dir, CHOOSER_COMMAND))
        self.assertTrue(wait_until(lambda: device_ui.tree(self.device.dir), timeout=15))
        self.assertTrue(device_ui.tree_open(self.device.dir, "\\Storage Card"))
        portrait = self.check_screen("chooser-480x640")
        self.assertTrue(device_ui.turn(self.device.dir, 640, 480))
        self.assertTrue(wait_until(lambda: (self.item("Storage Card", 1)[3] or (0, 0, 0, 0))[2] <= 640, timeout=10))
        landscape = self.check_screen("chooser-640x480")
        self.assertEqual([i[4] for i in landscape], [i[4] for i in portrait], "the same items either way")


if __name__ == "__main__":
    e2e.main()
