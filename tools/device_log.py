"""device log DIR: the device's event log, newest first.

One record a line: time stamp, a blank, operation code, a blank, text. The
records are read from "LogRecords" of the program folder's HalvexDB.cdb
(the CE database layer's SQLite file; texts are UTF-16 big-endian blobs);
the End Mark sentinel is not shown.
"""

import sqlite3
import sys
from pathlib import Path

import halvex_device as dev

VOLUME = Path("Program Files") / "Halvex" / "Anti-Virus" / "HalvexDB.cdb"
LOG_DATABASE = "LogRecords"
PROP_STAMP = 0x0000001F
PROP_CODE = 0x00010012
PROP_TEXT = 0x0002001F
END_MARK_STAMP = "0000000000 00000000"


def _text(blob):
    if blob is None:
        return ""
    return bytes(blob).decode("utf-16-be", errors="replace")


def read_log(volume_path):
    """The log records of a volume file as (stamp, code, text), newest first.

    Records of the same second come newest first too (the last written
    first)."""
    path = Path(volume_path)
    if not path.is_file():
        raise dev.DeviceError(f"no event log yet: {path} is missing")
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        databases = {_text(name): oid for oid, name in db.execute("SELECT oid, name FROM cedb_database")}
        if LOG_DATABASE not in databases:
            raise dev.DeviceError(f"{path} holds no {LOG_DATABASE} database")
        records = {}
        rows = db.execute("SELECT p.oid, p.propid, p.num, p.str FROM cedb_prop p WHERE p.dbid = ?",
                          (databases[LOG_DATABASE],))
        for oid, propid, num, text in rows:
            record = records.setdefault(oid, {"stamp": "", "code": 0, "text": ""})
            if propid == PROP_STAMP:
                record["stamp"] = _text(text)
            elif propid == PROP_CODE:
                record["code"] = num or 0
            elif propid == PROP_TEXT:
                record["text"] = _text(text)
    except sqlite3.DatabaseError as error:
        raise dev.DeviceError(f"{path} is not a readable volume: {error}")
    finally:
        db.close()
    ordered = sorted(records.items(), key=lambda item: (item[1]["stamp"], item[0]), reverse=True)
    return [(r["stamp"], r["code"], r["text"]) for _, r in ordered if r["stamp"] != END_MARK_STAMP]


def print_log(device):
    root = Path(device).resolve() / "root"
    dev.device_info(Path(device).resolve())
    for stamp, code, text in read_log(root / VOLUME):
        print(f"{stamp} {code} {text}")


def register(subparsers):
    parser = subparsers.add_parser("log", help="print the device's event log, newest first")
    parser.add_argument("dir")
    parser.set_defaults(func=lambda a: print_log(a.dir))
