"""Text messages the device's programs sent. The SMS provider transmits
nothing: it records every message it accepts in \\Windows\\SentSms.db.

  device sent DIR       one line per message: time, number, text
"""

import sqlite3
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import device_sms  # noqa: E402

RECORD_FILE = Path("Windows") / "SentSms.db"


def read_record(device_dir, relative_path, query):
    """The rows of a query over one of the device's SQLite record files,
    read-only; none when the file is not there."""
    path = Path(device_dir).resolve() / "root" / relative_path
    if not path.exists():
        return []
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=15)
    try:
        return db.execute(query).fetchall()
    finally:
        db.close()


def print_rows(rows):
    """One line per row, fields tab-separated with their control characters escaped."""
    for row in rows:
        print("\t".join(device_sms._one_line(field) for field in row))


def sent(device_dir):
    """(time, number, text) of every sent message, in the order sent."""
    return read_record(device_dir, RECORD_FILE, "SELECT time, number, text FROM sent ORDER BY id")


def cmd_sent(a):
    print_rows(sent(a.dir))


def register(subparsers):
    p = subparsers.add_parser("sent", help="list the sent text messages: time, number, text")
    p.add_argument("dir")
    p.set_defaults(func=cmd_sent)
