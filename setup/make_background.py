"""Writes the setup library's background strip: a 1 x 64 24-bit bitmap that
fades from the product's blue at the top to white at the bottom."""
import struct
import sys

width, height = 1, 64
stride = 4
rows = []
for y in range(height):  # bottom-up rows: y 0 is the bottom line
    t = y / (height - 1)
    red, green, blue = (int(255 + (v - 255) * t) for v in (0x1E, 0x5A, 0xA8))
    rows.append(bytes([blue, green, red]) + b"\0")
pixels = b"".join(rows)
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(header + info + pixels)
