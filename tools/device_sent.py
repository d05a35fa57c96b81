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


def sent(device_dir):
    """(time, number, text) of every sent message, in the order sent."""
    path = Path(device_dir).resolve() / "root" / RECORD_FILE
    if not path.exists():
        return []
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10)
    try:
        return db.execute("SELECT time, number, text FROM sent ORDER BY id").fetchall()
    finally:
        db.close()


def cmd_sent(a):
    for time, number, text in sent(a.dir):
        print(f"{time}\t{device_sms._one_line(number)}\t{device_sms._one_line(text)}")


def register(subparsers):
    p = subparsers.add_parser("sent", help="list the sent text messages: time, number, text")
    p.add_argument("dir")
    p.set_defaults(func=cmd_sent)
