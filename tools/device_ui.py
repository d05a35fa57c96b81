"""device click/text/command/wait: the device's windows, worked from outside.

  device click DIR CAPTION BUTTON     press BUTTON of the box titled CAPTION
  device text DIR CAPTION             print the text of that box
  device command DIR ID               send command ID to HalvexPPC's main window
  device wait DIR [--gone]            wait for HalvexPPC's main window (or its end)
  device tap DIR X Y                  tap the screen at X,Y
  device turn DIR WIDTH HEIGHT        turn the screen to WIDTH x HEIGHT (a QVGA
                                      device turns to 320x240, a VGA one to 640x480)
  device key DIR KEY...               press keys (up, down, left, right, return,
                                      space or a virtual-key number) in HalvexPPC's
                                      focused window, in order
  device tree DIR                     print the folder chooser's shown items: depth,
                                      image, flags (e expanded, s selected, + can
                                      expand), the text's rectangle on the screen
                                      (left,top,right,bottom or -) and the text,
                                      tab-separated
  device controls DIR                 print HalvexPPC's shown controls, a line each:
                                      id, class, rectangle on the screen
                                      (left,top,right,bottom), state (checked or
                                      unchecked; N/COUNT for a combo box, "N/COUNT open"
                                      while its list is dropped; selected
                                      for a tab) and text, tab-separated; tabs are
                                      of class "tab", a list view's rows "row" (columns
                                      tab-separated), soft keys "softkey"
  device tree-open DIR PATH           open each folder of PATH ("\\Storage Card\\Photos")
                                      in the chooser as the arrow keys do and select
                                      its last item

Each waits up to --timeout milliseconds (default 10,000) for its window and
exits 1 when it does not show. They run \\Windows\\hxctl.exe in the device.
"""

from collections import namedtuple
from pathlib import Path

import halvex_device as dev

MAIN_CLASS = "HalvexPPC"
MAIN_TITLE = "Halvex Anti-Virus"
TOOL = "\\Windows\\hxctl.exe"


def _ensure_tool(device):
    tool = Path(device) / "root" / "Windows" / "hxctl.exe"
    if not tool.exists():
        built = dev.REPO / "build" / "win" / "device" / "Windows" / "hxctl.exe"
        if not built.exists():
            raise dev.DeviceError("hxctl.exe is not built (build the Windows tree first)")
        tool.write_bytes(built.read_bytes())


def hxctl(device, *args, timeout_s=60):
    _ensure_tool(device)
    return dev.run_capture(device, TOOL, [str(a) for a in args], timeout=timeout_s)


def click(device, caption, button, timeout_ms=10000):
    return hxctl(device, "click", caption, button, timeout_ms)[0] == 0


def text(device, caption, timeout_ms=10000):
    code, out = hxctl(device, "text", caption, timeout_ms)
    return out.rstrip("\r\n") if code == 0 else None


def command(device, command_id, cls=MAIN_CLASS, title=MAIN_TITLE):
    return hxctl(device, "command", cls, title, command_id)[0] == 0


def wait(device, cls=MAIN_CLASS, title=MAIN_TITLE, timeout_ms=10000, gone=False):
    return hxctl(device, "gone" if gone else "wait", cls, title, timeout_ms)[0] == 0


def tap(device, x, y):
    return hxctl(device, "tap", x, y)[0] == 0


def turn(device, width, height):
    return hxctl(device, "screen", width, height)[0] == 0


def key(device, *keys, cls=MAIN_CLASS, title=MAIN_TITLE):
    return hxctl(device, "key", cls, title, *keys)[0] == 0


def _rows(device, verb, cls, title):
    """The five tab-separated fields of each line a listing verb prints;
    None when its window does not show."""
    code, out = hxctl(device, verb, cls, title)
    if code != 0:
        return None
    rows = (line.rstrip("\r").split("\t", 4) for line in out.splitlines())
    return [row for row in rows if len(row) == 5]


def _print_rows(device, verb):
    rows = _rows(device, verb, MAIN_CLASS, MAIN_TITLE)
    if rows is None:
        return 1
    for row in rows:
        print("\t".join(row))
    return 0


def _rect(text):
    return tuple(int(v) for v in text.split(","))


def tree(device, cls=MAIN_CLASS, title=MAIN_TITLE):
    """The chooser tree's shown items as (depth, image, flags, rect, text),
    rect the text's (left, top, right, bottom) on the screen or None; None
    when no tree shows."""
    rows = _rows(device, "tree", cls, title)
    if rows is None:
        return None
    return [(int(depth), int(image), "" if flags == "-" else flags, None if rect == "-" else _rect(rect), text)
            for depth, image, flags, rect, text in rows]


# One shown control: rect is (left, top, right, bottom) on the screen.
Control = namedtuple("Control", "id cls rect state text")


def controls(device, cls=MAIN_CLASS, title=MAIN_TITLE):
    """The window's shown controls, its tabs and its program's soft keys as
    Control tuples; None when the window does not show."""
    rows = _rows(device, "controls", cls, title)
    if rows is None:
        return None
    return [Control(int(ident), kind, _rect(rect), state, text) for ident, kind, rect, state, text in rows]


def tap_control(device, control):
    """Taps the middle of a control's rectangle."""
    left, top, right, bottom = control.rect
    return tap(device, (left + right) // 2, (top + bottom) // 2)


def tree_open(device, path, cls=MAIN_CLASS, title=MAIN_TITLE):
    return hxctl(device, "tree-open", cls, title, path)[0] == 0


def register(subparsers):
    p = subparsers.add_parser("click", help="press a button of a message box")
    p.add_argument("dir")
    p.add_argument("caption")
    p.add_argument("button")
    p.add_argument("--timeout", type=int, default=10000)
    p.set_defaults(func=lambda a: 0 if click(a.dir, a.caption, a.button, a.timeout) else 1)

    p = subparsers.add_parser("text", help="print the text of a message box")
    p.add_argument("dir")
    p.add_argument("caption")
    p.add_argument("--timeout", type=int, default=10000)

    def show_text(a):
        found = text(a.dir, a.caption, a.timeout)
        if found is None:
            return 1
        print(found)
        return 0
    p.set_defaults(func=show_text)

    p = subparsers.add_parser("command", help="send a command to HalvexPPC's main window")
    p.add_argument("dir")
    p.add_argument("id", type=int)
    p.set_defaults(func=lambda a: 0 if command(a.dir, a.id) else 1)

    p = subparsers.add_parser("wait", help="wait for HalvexPPC's main window")
    p.add_argument("dir")
    p.add_argument("--gone", action="store_true", help="wait until it has ended instead")
    p.add_argument("--timeout", type=int, default=10000)
    p.set_defaults(func=lambda a: 0 if wait(a.dir, timeout_ms=a.timeout, gone=a.gone) else 1)

    p = subparsers.add_parser("tap", help="tap the screen at a point")
    p.add_argument("dir")
    p.add_argument("x", type=int)
    p.add_argument("y", type=int)
    p.set_defaults(func=lambda a: 0 if tap(a.dir, a.x, a.y) else 1)

    p = subparsers.add_parser("turn", help="turn the screen to a size")
    p.add_argument("dir")
    p.add_argument("width", type=int)
    p.add_argument("height", type=int)
    p.set_defaults(func=lambda a: 0 if turn(a.dir, a.width, a.height) else 1)

    p = subparsers.add_parser("key", help="press keys in HalvexPPC's focused window")
    p.add_argument("dir")
    p.add_argument("keys", nargs="+")
    p.set_defaults(func=lambda a: 0 if key(a.dir, *a.keys) else 1)

    # Both listings print what hxctl prints.
    for verb, text in (("controls", "print HalvexPPC's shown controls"),
                       ("tree", "print the folder chooser's shown items")):
        p = subparsers.add_parser(verb, help=text)
        p.add_argument("dir")
        p.set_defaults(func=lambda a, verb=verb: _print_rows(a.dir, verb))

    p = subparsers.add_parser("tree-open", help="open a path in the folder chooser and select it")
    p.add_argument("dir")
    p.add_argument("path")
    p.set_defaults(func=lambda a: 0 if tree_open(a.dir, a.path) else 1)
