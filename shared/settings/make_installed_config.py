#!/usr/bin/env python3
"""Writes the "Config.dat" that the package installs into the program folder.

  make_installed_config.py OUT

74 bytes, little-endian:
  word 0   first run (bit 13), real-time protection (bit 14) and start at
           power-on (bit 15: the installer places the startup shortcut) set;
           scan file types "Executable files", real-time handling "Manual
           handle", monitor file types "All Files"
  word 1   update schedule "Weekly", scan schedule "Manual", archives
           "Extracting-scan" (cabinets are scanned member by member, as users
           expect of an anti-virus tool), log size "50 items", scan handling
           "Manual handle"
  4, 14    scan and update schedule times: 1 January 2008, 16:00, so the
           schedule timer runs from the first start and the first check moves
           the update time one period on from the day it runs
  24       definitions-due time: the same moment, so the shipped definitions
           count as out of date until the first update
  34       last-scan text: "Never" (no scan has run yet)
"""

import struct
import sys

FIRST_RUN = 1 << 13
PROTECTION = 1 << 14
START_AT_POWER_ON = 1 << 15
SCHEDULE_START = (0, 16, 1, 1, 2008)  # minute, hour, day, month, year
LAST_SCAN_UNITS = 20
ARCHIVES_EXTRACTING_SCAN = 1 << 8  # word 1 bits 8-11: index 1 of the archive choices
LAST_SCAN_NEVER = "Never"


def last_scan_text(text):
    encoded = text.encode("utf-16-le")
    assert len(encoded) < 2 * LAST_SCAN_UNITS
    return encoded.ljust(2 * LAST_SCAN_UNITS, b"\0")


def installed_config():
    word0 = FIRST_RUN | PROTECTION | START_AT_POWER_ON
    word1 = ARCHIVES_EXTRACTING_SCAN
    time = struct.pack("<5H", *SCHEDULE_START)
    data = struct.pack("<HH", word0, word1) + time + time + time + last_scan_text(LAST_SCAN_NEVER)
    assert len(data) == 74
    return data


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "wb") as out:
        out.write(installed_config())
    return 0


if __name__ == "__main__":
    sys.exit(main())
