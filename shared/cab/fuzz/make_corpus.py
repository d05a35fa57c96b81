#!/usr/bin/env python3
"""Writes the fuzzer's seed cabinets into corpus/: stored, MSZIP with
independent and with history-carrying blocks, reserve areas, set names, an
LZX folder, several folders, zero-length members and unusual names."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def checksum(data, seed=0):
    s = seed
    n = len(data) // 4 * 4
    for i in range(0, n, 4):
        s ^= struct.unpack_from("<I", data, i)[0]
    tail = 0
    for b in data[n:]:
        tail = (tail << 8) | b
    return s ^ tail


def mszip_blocks(plain, size, history, level=6):
    blocks = []
    for at in range(0, len(plain), size):
        chunk = plain[at:at + size]
        if history and at:
            c = zlib.compressobj(level, zlib.DEFLATED, -15, zdict=plain[max(0, at - 32768):at])
        else:
            c = zlib.compressobj(level, zlib.DEFLATED, -15)
        blocks.append((b"CK" + c.compress(chunk) + c.flush(), len(chunk)))
    return blocks


def stored_blocks(plain, size):
    return [(plain[at:at + size], len(plain[at:at + size])) for at in range(0, len(plain), size)]


def cabinet(folders, files, reserve=None, prev=False, nxt=False):
    """folders: [(typeCompress, [(data, cbUncomp)])]; files: [(name, size)]."""
    cb_header, cb_folder, cb_data = reserve or (0, 0, 0)
    flags = (1 if prev else 0) | (2 if nxt else 0) | (4 if reserve else 0)
    head = 36 + (4 + cb_header if reserve else 0) + (12 if prev else 0) + (12 if nxt else 0)
    files_at = head + len(folders) * (8 + cb_folder)
    data_at = files_at + sum(16 + len(n) + 1 for n, _ in files)
    data = b""
    starts = []
    for _, blocks in folders:
        starts.append(data_at + len(data))
        for payload, uncomp in blocks:
            sizes = struct.pack("<HH", len(payload), uncomp)
            data += struct.pack("<I", checksum(sizes, checksum(payload))) + sizes + bytes(range(1, cb_data + 1)) + payload
    out = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, data_at + len(data), 0, files_at, 0, 3, 1,
                                len(folders), len(files), flags, 0x1234, 0)
    if reserve:
        out += struct.pack("<HBB", cb_header, cb_folder, cb_data) + b"\x77" * cb_header
    if prev:
        out += b"p.cab\0pdisk\0"
    if nxt:
        out += b"n.cab\0ndisk\0"
    for (kind, blocks), start in zip(folders, starts):
        out += struct.pack("<IHH", start, len(blocks), kind) + b"\x66" * cb_folder
    sizes = [sum(u for _, u in blocks) for _, blocks in folders]
    folder, offset = 0, 0
    for name, size in files:
        while folder + 1 < len(sizes) and offset >= sizes[folder]:
            offset -= sizes[folder]
            folder += 1
        out += struct.pack("<IIHHHH", size, offset, folder, 0x5A21, 0x6000, 0x20) + name + b"\0"
        offset += size
    return out + data


def text(n, seed):
    words = [b"virus ", b"handset ", b"cabinet ", b"member ", b"block ", b"scan\n"]
    out = b""
    x = seed
    while len(out) < n:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out += words[(x >> 16) % len(words)]
    return out[:n]


def main():
    corpus = os.path.join(HERE, "corpus")
    os.makedirs(corpus, exist_ok=True)
    t = text(3000, 1)
    seeds = {
        "stored.cab": cabinet([(0, stored_blocks(t[:300], 100))], [(b"a.txt", 100), (b"b.exe", 150), (b"c", 50)]),
        "mszip.cab": cabinet([(1, mszip_blocks(t, 1000, False))], [(b"one", 1200), (b"two", 1800)]),
        "history.cab": cabinet([(1, mszip_blocks(t + t, 1500, True))], [(b"x", 10), (b"y", 5000), (b"z", 990)]),
        "reserve.cab": cabinet([(1, mszip_blocks(t[:800], 400, True)), (0, stored_blocks(t[:90], 90))],
                               [(b"r1", 500), (b"r2", 300), (b"r3", 90)], reserve=(20, 4, 8)),
        "setnames.cab": cabinet([(0, stored_blocks(b"hello world", 11))], [(b"h", 11)], prev=True, nxt=True),
        "lzx.cab": cabinet([(0x1503, [(b"raw-lzx-bytes", 20)])], [(b"l1", 4), (b"l2", 16)]),
        "names.cab": cabinet([(0, stored_blocks(t[:40], 40))],
                             [(b"", 0), (b"..\\..\\up.exe", 10), (b"\xe9\xff.bin", 10), (b"..", 0), (b"sub/x", 20)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
