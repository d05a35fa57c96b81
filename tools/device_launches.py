"""Platform programs the device's programs started: the stand-ins of the
help viewer (peghelp.exe) and the web browser (iexplore.exe) record each
start in \\Windows\\Launches.db and show nothing.

  device launches DIR     one line per start: time, program, argument
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import device_sent  # noqa: E402

RECORD_FILE = Path("Windows") / "Launches.db"


def launches(device_dir):
    """(time, program, argument) of every recorded start, in record order."""
    return device_sent.read_record(device_dir, RECORD_FILE, "SELECT time, program, argument FROM launches ORDER BY id")


def cmd_launches(a):
    device_sent.print_rows(launches(a.dir))


def register(subparsers):
    p = subparsers.add_parser("launches", help="list the starts of the help viewer and browser: time, program, argument")
    p.add_argument("dir")
    p.set_defaults(func=cmd_launches)
