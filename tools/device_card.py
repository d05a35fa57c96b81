"""device card: insert and remove the device's storage cards.

  device card insert DIR [NAME]   a card appears as \\NAME (default "Storage Card")
  device card remove DIR [NAME]   the card and its files go away (kept aside)
  device card list DIR            the inserted cards

A card is a folder of the device root named in \\Windows\\StorageCards.txt;
the device's storage layer marks it as a mount point, and its file-change
service raises drive added / drive removed when the list changes. A removed card's files
wait in DIR/cards/NAME until it is inserted again.
"""

import os
import shutil
from pathlib import Path

import halvex_device as dev

DEFAULT_CARD = "Storage Card"
LIST = Path("Windows") / "StorageCards.txt"


def read_cards(device):
    path = Path(device) / "root" / LIST
    if not path.exists():
        return []
    return [line.strip() for line in path.read_text(encoding="utf-8").splitlines() if line.strip()]


def write_cards(device, cards):
    path = Path(device) / "root" / LIST
    path.parent.mkdir(parents=True, exist_ok=True)
    # Written beside and renamed over the old list, so that the device's
    # programs never read it half written.
    fresh = path.with_name(path.name + ".new")
    fresh.write_text("".join(f"{c}\n" for c in cards), encoding="utf-8")
    os.replace(fresh, path)


def check_name(name):
    if not name or "\\" in name or "/" in name or name in (".", "..") or ":" in name:
        raise dev.DeviceError(f"not a card name: {name!r}")


def insert(device, name=DEFAULT_CARD):
    device = Path(device).resolve()
    dev.device_info(device)
    check_name(name)
    cards = read_cards(device)
    if name in cards:
        raise dev.DeviceError(f"card {name!r} is already inserted")
    mount = device / "root" / name
    kept = device / "cards" / name
    if mount.exists() and not mount.is_dir():
        raise dev.DeviceError(f"\\{name} exists in the device and is not a folder")
    # The list first: the card's folder is a mount point from the moment it
    # appears, and its files are the card's, not new files of the device.
    write_cards(device, cards + [name])
    if kept.is_dir() and not mount.exists():
        shutil.move(str(kept), str(mount))
    mount.mkdir(exist_ok=True)


def remove(device, name=DEFAULT_CARD):
    device = Path(device).resolve()
    dev.device_info(device)
    cards = read_cards(device)
    if name not in cards:
        raise dev.DeviceError(f"no card {name!r} is inserted")
    write_cards(device, [c for c in cards if c != name])
    mount = device / "root" / name
    kept = device / "cards" / name
    if mount.is_dir():
        kept.parent.mkdir(exist_ok=True)
        shutil.rmtree(kept, ignore_errors=True)
        shutil.move(str(mount), str(kept))


def on_create(device):
    """A new device has its card inserted."""
    write_cards(device, [DEFAULT_CARD])


def register(subparsers):
    card = subparsers.add_parser("card", help="insert or remove a storage card")
    actions = card.add_subparsers(dest="action", required=True)
    for name, func, text in (("insert", insert, "insert a card"), ("remove", remove, "take a card away")):
        p = actions.add_parser(name, help=text)
        p.add_argument("dir")
        p.add_argument("name", nargs="?", default=DEFAULT_CARD)
        p.set_defaults(func=lambda a, f=func: f(a.dir, a.name))
    p = actions.add_parser("list", help="list the inserted cards")
    p.add_argument("dir")
    p.set_defaults(func=lambda a: print("\n".join(read_cards(a.dir))) if read_cards(a.dir) else None)
