"""device identity / device memory: the emulated handset's radio and memory.

  device identity DIR [--imei N] [--imsi N] [--maker TEXT] [--model TEXT]
                      [--revision TEXT] [--mcc N --mnc N] [--smsc NUMBER] [--no-sim]
  device memory DIR [--free-storage BYTES] [--free-memory BYTES] [--clear]

Both edit the device file \\Windows\\Handset.ini, which platform/tapi and
platform/sms read on every call (layout in platform/tapi/handset_file.h):
one [Line] section per line device, [SMS] with the service centre, [Memory]
with the handset's free storage and memory. With no options they print what
is set. A new device has a plausible handset with a SIM: an HTC Touch
Diamond on China Mobile (MCC 460, MNC 00).

--mcc/--mnc without --imsi put the network code in front of the IMSI's
subscriber part; --no-sim takes the SIM out (no IMSI, no operator).
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import halvex_device as dev  # noqa: E402

HANDSET_FILE = Path("Windows") / "Handset.ini"
CELLULAR_LINE = "Cellular Line"

DEFAULT_LINE = {
    "Name": CELLULAR_LINE,
    "Manufacturer": "HTC",
    "Model": "Touch Diamond",
    "Revision": "1.93.405.1",
    "SerialNumber": "354136020511235",
    "SubscriberNumber": "460001234567890",
    "Operator": "46000",
}
DEFAULT_SMSC = "+8613800100500"


# ---- the file ------------------------------------------------------------------

def _path(device):
    device = Path(device).resolve()
    dev.device_info(device)
    return device / "root" / HANDSET_FILE


def read_sections(device):
    """[(name, {key: value})] in file order."""
    path = _path(device)
    if not path.exists():
        return []
    sections = []
    for raw in path.read_text(encoding="utf-8-sig", errors="replace").splitlines():
        line = raw.strip()
        if not line or line[0] in ";#":
            continue
        if line.startswith("[") and line.endswith("]"):
            sections.append((line[1:-1].strip(), {}))
        elif "=" in line and sections:
            key, value = line.split("=", 1)
            sections[-1][1][key.strip()] = value.strip()
    return sections


def write_sections(device, sections):
    path = _path(device)
    path.parent.mkdir(parents=True, exist_ok=True)
    out = ["; the emulated handset (tools/device identity, tools/device memory)"]
    for name, values in sections:
        out.append(f"[{name}]")
        for key, value in values.items():
            if any(c in value for c in "\r\n"):
                raise dev.DeviceError(f"{key} may not hold a line break")
            out.append(f"{key}={value}")
    path.write_text("\r\n".join(out) + "\r\n", encoding="utf-8")


def _section(sections, name, match=None):
    """The first section of that name (and matching values), made when missing."""
    for section_name, values in sections:
        if section_name.lower() == name.lower() and (match is None or match(values)):
            return values
    values = {}
    sections.append((name, values))
    return values


def cellular_line(sections):
    return _section(sections, "Line", lambda v: v.get("Name") == CELLULAR_LINE)


# ---- hooks and commands ----------------------------------------------------

def on_create(device):
    """A new device: one cellular line with a SIM, and its SMS centre."""
    write_sections(device, [("Line", dict(DEFAULT_LINE)), ("SMS", {"ServiceCenter": DEFAULT_SMSC})])


def _digits(text, what, low, high):
    if not text.isdigit() or not low <= len(text) <= high:
        raise dev.DeviceError(f"{what} must be {low} to {high} digits: {text!r}")
    return text


def set_identity(device, imei=None, imsi=None, maker=None, model=None, revision=None, mcc=None, mnc=None,
                 smsc=None, no_sim=False):
    if (mcc is None) != (mnc is None):
        raise dev.DeviceError("--mcc and --mnc go together")
    if no_sim and (imsi or mcc):
        raise dev.DeviceError("--no-sim takes no --imsi, --mcc or --mnc")
    sections = read_sections(device)
    line = cellular_line(sections)
    line.setdefault("Name", CELLULAR_LINE)
    if imei is not None:
        line["SerialNumber"] = _digits(imei, "the IMEI", 1, 31)
    for key, value in (("Manufacturer", maker), ("Model", model), ("Revision", revision)):
        if value is not None:
            line[key] = value
    network = None
    if mcc is not None:
        network = _digits(mcc, "the MCC", 3, 3) + _digits(mnc, "the MNC", 2, 3)
    if imsi is not None:
        line["SubscriberNumber"] = _digits(imsi, "the IMSI", 1, 31)
        line["Operator"] = network or imsi[:5]
    elif network:
        old = line.get("SubscriberNumber") or DEFAULT_LINE["SubscriberNumber"]
        old_network = line.get("Operator") or old[:5]
        subscriber = old[len(old_network):] if old.startswith(old_network) else old[5:]
        line["SubscriberNumber"] = (network + subscriber)[:15].ljust(15, "0")
        line["Operator"] = network
    if no_sim:
        line.pop("SubscriberNumber", None)
        line.pop("Operator", None)
    if smsc is not None:
        if smsc and not (smsc.lstrip("+").isdigit() and len(smsc) <= 255):
            raise dev.DeviceError(f"the SMS centre must be a number: {smsc!r}")
        _section(sections, "SMS")["ServiceCenter"] = smsc
    write_sections(device, sections)


def set_memory(device, free_storage=None, free_memory=None, clear=False):
    sections = read_sections(device)
    if clear:
        sections = [s for s in sections if s[0].lower() != "memory"]
    if free_storage is not None or free_memory is not None:
        memory = _section(sections, "Memory")
        for key, value in (("FreeStorage", free_storage), ("FreeMemory", free_memory)):
            if value is not None:
                if not 0 <= value <= 0xFFFFFFFF:
                    raise dev.DeviceError(f"{key} must be 0 to 4294967295 bytes")
                memory[key] = str(value)
    write_sections(device, sections)


def _print(device, names):
    for name, values in read_sections(device):
        if name.lower() in names:
            print(f"[{name}]")
            for key, value in values.items():
                print(f"  {key}={value}")


def cmd_identity(a):
    options = dict(imei=a.imei, imsi=a.imsi, maker=a.maker, model=a.model, revision=a.revision, mcc=a.mcc,
                   mnc=a.mnc, smsc=a.smsc, no_sim=a.no_sim)
    if any(v not in (None, False) for v in options.values()):
        set_identity(a.dir, **options)
    _print(a.dir, ("line", "sms"))


def cmd_memory(a):
    if a.clear or a.free_storage is not None or a.free_memory is not None:
        set_memory(a.dir, a.free_storage, a.free_memory, a.clear)
    _print(a.dir, ("memory",))


def register(subparsers):
    p = subparsers.add_parser("identity", help="the handset's IMEI, SIM, maker, model and SMS centre")
    p.add_argument("dir")
    for option in ("--imei", "--imsi", "--maker", "--model", "--revision", "--mcc", "--mnc", "--smsc"):
        p.add_argument(option)
    p.add_argument("--no-sim", action="store_true", help="take the SIM out")
    p.set_defaults(func=cmd_identity)
    p = subparsers.add_parser("memory", help="the handset's free storage and memory")
    p.add_argument("dir")
    p.add_argument("--free-storage", type=int)
    p.add_argument("--free-memory", type=int)
    p.add_argument("--clear", action="store_true", help="the machine's own figures again")
    p.set_defaults(func=cmd_memory)
