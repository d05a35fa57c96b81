"""Text messages in a device: deliver one through the inbox service, list
the message store, register the SMS rule plug-in.

  device sms DIR --from NUMBER [--name NAME] TEXT
  device messages DIR
  device register-plugin DIR

register_plugin(device_dir) is also the install hook: the package puts
HalvexSMSF.dll beside the inbox service in \\Windows, where its registered
bare file name is found, and calls its DllRegisterServer.
"""

import shutil
import sqlite3
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import halvex_device as dev  # noqa: E402

PLUGIN = "HalvexSMSF.dll"
STORE_FILE = Path("Windows") / "cemapi.db"
SUBJECT, SENDER_ADDRESS = 0x0037001F, 0x0C1F001F


def register_plugin(device_dir):
    """Copies the plug-in next to inbox.exe and registers it (regsvr32 calls
    its DllRegisterServer). Does nothing when the plug-in is not installed."""
    root = Path(device_dir).resolve() / "root"
    built = root / dev.PROGRAM_FOLDER / PLUGIN
    if not built.exists():
        return False
    shutil.copy2(built, root / "Windows" / PLUGIN)
    code, _ = dev.run_capture(device_dir, "C:\\windows\\system32\\regsvr32.exe", ["/s", f"D:\\Windows\\{PLUGIN}"])
    if code != 0:
        raise dev.DeviceError(f"registering {PLUGIN} failed (exit code {code}; see logs/regsvr32.exe.log)")
    return True


def deliver(device_dir, number, text, name=None):
    """Delivers one incoming text message; returns "kept" or "deleted"."""
    args = ["--from", number] + (["--name", name] if name else []) + [text]
    code, out, err = dev.run_capture_both(device_dir, "\\Windows\\inbox.exe", args)
    if code != 0 and not out.strip() and not _own_lines(err):
        # inbox.exe says why whenever it fails; a run that printed nothing
        # never got to its own code (Wine could not start it): the message
        # was not taken, so it is handed over once more.
        code, out, err = dev.run_capture_both(device_dir, "\\Windows\\inbox.exe", args)
    if code != 0:
        said = "; ".join(_own_lines(err)) or "nothing printed"
        raise dev.DeviceError(f"inbox.exe failed (exit code {code}): {said}")
    return out.strip()


def _own_lines(err):
    """What inbox.exe itself printed on standard error (Wine adds lines of
    its own)."""
    return [line for line in err.splitlines() if line.startswith("inbox:")]


def messages(device_dir):
    """(folder, sender's number, text) of every message of the SMS store."""
    path = Path(device_dir).resolve() / "root" / STORE_FILE
    if not path.exists():
        return []
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10)
    try:
        rows = db.execute(
            "SELECT f.name,"
            " coalesce((SELECT value FROM message_props WHERE owner = m.id AND tag = ?), ''),"
            " coalesce((SELECT value FROM message_props WHERE owner = m.id AND tag = ?), '')"
            " FROM messages m JOIN folders f ON f.id = m.folder JOIN stores s ON s.id = f.store"
            " WHERE s.name = 'SMS' COLLATE NOCASE ORDER BY f.id, m.id",
            (SENDER_ADDRESS, SUBJECT)).fetchall()
    finally:
        db.close()
    return rows


def _one_line(text):
    return str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def cmd_sms(a):
    print(deliver(a.dir, a.sender, " ".join(a.text), a.name))


def cmd_messages(a):
    for folder, number, text in messages(a.dir):
        print(f"{folder}\t{_one_line(number)}\t{_one_line(text)}")


def cmd_register_plugin(a):
    if not register_plugin(a.dir):
        raise dev.DeviceError(f"{PLUGIN} is not installed in the device")
    print(f"{PLUGIN} registered")


def register(subparsers):
    p = subparsers.add_parser("sms", help="deliver one incoming text message")
    p.add_argument("dir")
    p.add_argument("--from", dest="sender", required=True, help="the sender's number")
    p.add_argument("--name", help="the sender's name")
    p.add_argument("text", nargs="+")
    p.set_defaults(func=cmd_sms)
    p = subparsers.add_parser("messages", help="list the message store: folder, number, text")
    p.add_argument("dir")
    p.set_defaults(func=cmd_messages)
    p = subparsers.add_parser("register-plugin", help="register the SMS rule plug-in")
    p.add_argument("dir")
    p.set_defaults(func=cmd_register_plugin)
