"""device connection: the data connections of an emulated handset.

  device connection add DIR --name NAME [--subtype gprs] [--destination internet]
                            [--proxy HOST:PORT] [--proxy-name NAME] [--type cellular] [--params N]
  device connection list DIR
  device connection clear DIR [--all]

The connections live in the device prefix's registry under
HKEY_LOCAL_MACHINE\\Comm\\ConnMgr, in the layout that platform/connmgr reads
(documented in platform/connmgr/connmgr.h):
  Destinations\\<name>          "DestId"
  Connections\\<NNNN>           "Description", "Type", "Subtype", "DestId",
                               optional "SrcId", "Params"
  Providers\\{EF097F4C-...}\\<proxy name>   the HTTP proxy provider:
                               "Proxy", "SrcId" (the network it serves), "DestId"

--destination takes internet, wap, secure-wap, work, a network name of your
own (made on first use, with a GUID derived from the name) or a {GUID} that
is deliberately not among the destinations. --proxy sets the HTTP proxy of
the connection's destination network.

A proxy such as 10.0.0.172:80 is data for the settings page and the kind
rule; nothing on this machine listens there.
"""

import re
import subprocess
import sys
import tempfile
import uuid
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import halvex_device as dev  # noqa: E402

ROOT = "HKEY_LOCAL_MACHINE\\Comm\\ConnMgr"
DESTINATIONS = ROOT + "\\Destinations"
CONNECTIONS = ROOT + "\\Connections"
HTTP_PROXY_PROVIDER = ROOT + "\\Providers\\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}"

WELL_KNOWN = {
    "internet": ("The Internet", "{436EF144-B4FB-4863-A041-8F905A62C572}"),
    "wap": ("WAP Network", "{7022E968-5A97-4051-BC1C-C578E2FBA5D9}"),
    "secure-wap": ("Secure WAP Network", "{F28D1F74-72BE-4394-A4A7-4E296219390C}"),
    "work": ("Work", "{A1182988-0D73-439e-87AD-2A5B369F808B}"),
}
TYPES = {"cellular": 1, "nic": 2, "bluetooth": 3, "unimodem": 4, "vpn": 5, "proxy": 6, "pc": 7}
SUBTYPES = {"csd": 1, "gprs": 2, "1xrtt": 3, "1xevdo": 4, "1xevdv": 5, "edge": 6, "umts": 7, "hsdpa": 10}
GUID_RE = re.compile(r"^\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}$")

# A new device: the Internet without a proxy, then the operator's WAP
# network behind its proxy, in this order.
DEFAULT_CONNECTIONS = [
    {"name": "GPRS Internet", "subtype": "gprs", "destination": "internet", "proxy": None},
    {"name": "GPRS WAP", "subtype": "gprs", "destination": "wap", "proxy": "10.0.0.172:80"},
]


# ---- .reg text -------------------------------------------------------------

def _quote(text):
    if any(c in text for c in "\r\n\0"):
        raise dev.DeviceError(f"registry text may not hold line breaks or NUL: {text!r}")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _key_name(text, what):
    if not text or "\\" in text or len(text) > 255:
        raise dev.DeviceError(f"{what} must be 1 to 255 characters without a backslash: {text!r}")
    return text


def _section(key, values):
    lines = [f"[{key}]"]
    for name, value in values:
        if isinstance(value, int):
            lines.append(f"{_quote(name)}=dword:{value & 0xFFFFFFFF:08x}")
        else:
            lines.append(f"{_quote(name)}={_quote(value)}")
    return "\n".join(lines) + "\n"


def _import(device, sections):
    text = "Windows Registry Editor Version 5.00\n\n" + "\n".join(sections)
    with tempfile.TemporaryDirectory(prefix="halvex-reg-") as tmp:
        reg = Path(tmp) / "connections.reg"
        reg.write_bytes(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))
        _wine(device, ["regedit", "/S", dev.unix_to_wine(reg)])


def _wine(device, args):
    device = Path(device).resolve()
    if not (device / "prefix").is_dir():
        raise dev.DeviceError(f"{device} is not a device (no prefix)")
    env = dev.wine_env(device)
    env.pop("DISPLAY", None)
    proc = subprocess.run(["wine"] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          errors="replace", timeout=300)
    if proc.returncode != 0:
        raise dev.DeviceError(f"wine {args[0]} failed ({proc.returncode}): {proc.stderr.strip()[-400:]}")


# ---- reading the device's keys ----------------------------------------------

def _export(device):
    """{key path: {value name: str or int}} below HKLM\\Comm\\ConnMgr."""
    with tempfile.TemporaryDirectory(prefix="halvex-reg-") as tmp:
        out = Path(tmp) / "export.reg"
        try:
            _wine(device, ["regedit", "/E", dev.unix_to_wine(out), ROOT])
        except dev.DeviceError:
            return {}
        if not out.exists():
            return {}
        raw = out.read_bytes()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
    keys, current = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
            continue
        match = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
        if current is None or not match:
            continue
        name = _unquote(match.group(1))
        value = match.group(2)
        if value.startswith("dword:"):
            current[name] = int(value[6:], 16)
        elif value.startswith('"') and value.endswith('"'):
            current[name] = _unquote(value[1:-1])
    return keys


def _unquote(text):
    return re.sub(r"\\(.)", r"\1", text)


def _children(keys, parent):
    prefix = parent.lower() + "\\"
    return {k[len(prefix):]: v for k, v in keys.items() if k.lower().startswith(prefix) and "\\" not in k[len(prefix):]}


def read_connections(device):
    """(destinations {name: guid}, connections [(number, values)], proxies {name: values})."""
    keys = _export(device)
    destinations = {name: values.get("DestId", "") for name, values in _children(keys, DESTINATIONS).items()}
    connections = sorted(_children(keys, CONNECTIONS).items())
    proxies = _children(keys, HTTP_PROXY_PROVIDER)
    return destinations, connections, proxies


# ---- operations ----------------------------------------------------------------

def _resolve_destination(spec, destinations):
    """(name or None, guid, sections to add) for a --destination value."""
    if spec in WELL_KNOWN:
        name, guid = WELL_KNOWN[spec]
    elif GUID_RE.match(spec):
        return None, spec, []
    else:
        name = _key_name(spec, "a destination name")
        guid = next((g for n, g in destinations.items() if n.lower() == name.lower()), None)
        guid = guid or "{" + str(uuid.uuid5(uuid.NAMESPACE_URL, "halvex-destination:" + name)).upper() + "}"
    known = {n.lower() for n in destinations}
    sections = [] if name.lower() in known else [_section(f"{DESTINATIONS}\\{name}", [("DestId", guid)])]
    destinations[name] = guid
    return name, guid, sections


def _number(text, table, what):
    if text.lower() in table:
        return table[text.lower()]
    try:
        return int(text, 0)
    except ValueError:
        raise dev.DeviceError(f"unknown {what} {text!r} (one of {', '.join(table)} or a number)")


def _check_proxy(proxy):
    host, sep, port = proxy.rpartition(":")
    if not sep or not host or not port.isdigit() or not 0 < int(port) < 65536 or len(proxy) > 63:
        raise dev.DeviceError(f"--proxy must be HOST:PORT of at most 63 characters: {proxy!r}")
    return proxy


def connection_sections(number, name, destination_guid, subtype, type_=1, params=None):
    values = [("Description", _key_name(name, "--name") if name else ""), ("Type", type_), ("Subtype", subtype),
              ("DestId", destination_guid)]
    if params is not None:
        values.append(("Params", params))
    return [_section(f"{CONNECTIONS}\\{number:04d}", values)]


def proxy_sections(proxy_name, proxy, source_guid):
    values = [("Proxy", _check_proxy(proxy)), ("SrcId", source_guid), ("DestId", WELL_KNOWN["internet"][1])]
    return [_section(f"{HTTP_PROXY_PROVIDER}\\{_key_name(proxy_name, 'the proxy name')}", values)]


def add_connection(device, name, subtype="gprs", destination="internet", proxy=None, proxy_name=None,
                   type_="cellular", params=None, existing=None):
    destinations, connections, _ = existing if existing else read_connections(device)
    numbers = [int(n) for n, _ in connections if n.isdigit()]
    number = max(numbers, default=0) + 1
    if number > 9999:
        raise dev.DeviceError("a device holds at most 9999 connections")
    dest_name, guid, sections = _resolve_destination(destination, destinations)
    sections += connection_sections(number, name, guid, _number(subtype, SUBTYPES, "subtype"),
                                    _number(type_, TYPES, "type"), params)
    if proxy:
        sections += proxy_sections(proxy_name or f"{dest_name or guid} proxy", proxy, guid)
    _import(device, sections)
    return number


def clear_connections(device, everything=False):
    keys = [CONNECTIONS, HTTP_PROXY_PROVIDER] + ([DESTINATIONS] if everything else [])
    _import(device, [f"[-{key}]\n" for key in keys])


def add_default_connections(device_dir):
    """Called by `device create`: the two connections of a new device, the
    Internet first, then the WAP network behind the proxy 10.0.0.172:80."""
    destinations = {}
    sections = [f"[-{CONNECTIONS}]\n", f"[-{HTTP_PROXY_PROVIDER}]\n"]
    for number, c in enumerate(DEFAULT_CONNECTIONS, start=1):
        dest_name, guid, dest_sections = _resolve_destination(c["destination"], destinations)
        sections += dest_sections
        sections += connection_sections(number, c["name"], guid, SUBTYPES[c["subtype"]])
        if c["proxy"]:
            sections += proxy_sections(f"{dest_name} proxy", c["proxy"], guid)
    _import(device_dir, sections)


# ---- command line ------------------------------------------------------------------

def _cmd_add(a):
    number = add_connection(a.dir, a.name, a.subtype, a.destination, a.proxy, a.proxy_name, a.type, a.params)
    print(f"connection {number:04d} added: {a.name}")


def _cmd_list(a):
    destinations, connections, proxies = read_connections(a.dir)
    names = {guid.lower(): name for name, guid in destinations.items()}
    subtype_names = {v: k for k, v in SUBTYPES.items()}
    type_names = {v: k for k, v in TYPES.items()}
    for number, values in connections:
        dest = values.get("DestId", "")
        proxy = next((p.get("Proxy", "") for p in proxies.values() if p.get("SrcId", "").lower() == dest.lower()), "")
        kind = type_names.get(values.get("Type"), values.get("Type"))
        sub = subtype_names.get(values.get("Subtype"), values.get("Subtype"))
        print(f"{number}  {values.get('Description', '')!r}  {kind}/{sub}  "
              f"{names.get(dest.lower(), dest + ' (not a destination)')}  proxy={proxy or '-'}")
    for name, values in sorted(proxies.items()):
        src = values.get("SrcId", "")
        print(f"proxy  {name!r}  {values.get('Proxy', '')}  for {names.get(src.lower(), src)}")


def _cmd_clear(a):
    clear_connections(a.dir, a.all)
    print("connections cleared" + (" with the destinations" if a.all else ""))


def register(subparsers):
    parser = subparsers.add_parser("connection", help="set the device's data connections")
    sub = parser.add_subparsers(dest="connection_command", required=True)
    add = sub.add_parser("add", help="add a connection")
    add.add_argument("dir")
    add.add_argument("--name", required=True, help="the connection's description")
    add.add_argument("--subtype", default="gprs", help=f"{', '.join(SUBTYPES)} or a number (default gprs)")
    add.add_argument("--type", default="cellular", help=f"{', '.join(TYPES)} or a number (default cellular)")
    add.add_argument("--destination", default="internet",
                     help="internet, wap, secure-wap, work, a network name, or a {GUID} left out of the destinations")
    add.add_argument("--proxy", help="HOST:PORT: the HTTP proxy of the destination network")
    add.add_argument("--proxy-name", help="the proxy connection's name (default '<network> proxy')")
    add.add_argument("--params", type=lambda s: int(s, 0), help="parameter flags of the status record")
    add.set_defaults(func=_cmd_add)
    lst = sub.add_parser("list", help="list the connections")
    lst.add_argument("dir")
    lst.set_defaults(func=_cmd_list)
    clear = sub.add_parser("clear", help="remove every connection and proxy")
    clear.add_argument("dir")
    clear.add_argument("--all", action="store_true", help="remove the destination networks too")
    clear.set_defaults(func=_cmd_clear)
