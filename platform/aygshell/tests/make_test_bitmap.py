"""Writes the 3 x 2 red 24-bit bitmap the image-loading test embeds."""
import struct
import sys

width, height, stride = 3, 2, 12
pixels = b"".join(bytes([0, 0, 255] * width) + b"\0\0\0" for _ in range(height))
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(header + info + pixels)
