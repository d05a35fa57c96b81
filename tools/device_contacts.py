"""Contacts of the device's Pocket Outlook layer, in \\Windows\\Contacts.db.

  device contact add DIR --name NAME [--last-name NAME] [--mobile NUMBER]
  device contact list DIR    one line per contact: first name, last name,
                             mobile number

A program reads a contact's name as its first and last name joined without
a separator; --name alone makes the whole name the first name.
"""

import sqlite3
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import device_sent  # noqa: E402
import halvex_device as dev  # noqa: E402

CONTACTS_FILE = Path("Windows") / "Contacts.db"
SCHEMA = ("CREATE TABLE IF NOT EXISTS contacts(id INTEGER PRIMARY KEY, first_name TEXT NOT NULL DEFAULT '',"
          " last_name TEXT NOT NULL DEFAULT '', mobile TEXT NOT NULL DEFAULT '')")


def _path(device_dir):
    root = Path(device_dir).resolve() / "root"
    if not root.is_dir():
        raise dev.DeviceError(f"no device in {device_dir}")
    return root / CONTACTS_FILE


def add(device_dir, name, mobile="", last_name=""):
    """Adds one contact; returns its id."""
    path = _path(device_dir)
    path.parent.mkdir(parents=True, exist_ok=True)
    db = sqlite3.connect(str(path), timeout=15)
    try:
        with db:
            db.execute(SCHEMA)
            cursor = db.execute("INSERT INTO contacts(first_name, last_name, mobile) VALUES(?, ?, ?)",
                                (name, last_name, mobile))
        return cursor.lastrowid
    finally:
        db.close()


def contacts(device_dir):
    """(first name, last name, mobile) of every contact in the order added."""
    _path(device_dir)
    return device_sent.read_record(device_dir, CONTACTS_FILE,
                                   "SELECT first_name, last_name, mobile FROM contacts ORDER BY id")


def cmd_add(a):
    add(a.dir, a.name, a.mobile, a.last_name)
    print(f"contact {a.name}{a.last_name} added")


def cmd_list(a):
    device_sent.print_rows(contacts(a.dir))


def register(subparsers):
    p = subparsers.add_parser("contact", help="add or list the device's contacts")
    sub = p.add_subparsers(dest="contact_command", required=True)
    q = sub.add_parser("add", help="add one contact")
    q.add_argument("dir")
    q.add_argument("--name", required=True, help="the first name (or the whole name)")
    q.add_argument("--last-name", default="", help="the last name")
    q.add_argument("--mobile", default="", help="the mobile telephone number (none: not listed for sending)")
    q.set_defaults(func=cmd_add)
    q = sub.add_parser("list", help="list the contacts: first name, last name, mobile number")
    q.add_argument("dir")
    q.set_defaults(func=cmd_list)
