"""The installation package in a device, as a user handles it.

  device install-package DIR [--card NAME] [--yes] [CAB]
  device uninstall DIR [--yes]
  device open DIR SHORTCUT          tap a shortcut (a device path to a .lnk)
  device startup DIR                run the startup folder's shortcuts, as at boot

install-package copies CAB (default: the built build/package/Halvex.cab)
into the device's \\Temp and runs \\Windows\\wceload.exe on it; --card installs
onto that storage card. With --yes the package's questions are answered as
a user who agrees: the licence agreement, and Yes to starting the program.
Without it, the user answers them on the device's screen. uninstall runs
wceload's removal; --yes confirms it with the first reason. Both print the
installer's result and exit with its status (0 done, 1 cancelled, 2
refused, 3 failed and undone).
"""

import shutil
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import halvex_device as dev  # noqa: E402
import device_ui  # noqa: E402

APP_NAME = "Halvex Anti-Virus"
INSTALLER = "\\Windows\\wceload.exe"
AGREEMENT_TITLE = "Halvex Agreement"
REASON_TITLE = "Halvex Uninstall"
TIPS_CAPTION = "Halvex tips"
AGREE, REASON_OK = 40001, 40011


def built_package():
    return dev.REPO / "build" / "package" / "Halvex.cab"


def ensure_platform(device):
    """The device's own programs in \\Windows (the installer among them):
    copied from the Windows build when the device lacks them."""
    stage = dev.REPO / "build" / "win" / "device" / "Windows"
    windows = Path(device).resolve() / "root" / "Windows"
    if not (stage / "wceload.exe").exists() and not (windows / "wceload.exe").exists():
        raise dev.DeviceError("wceload.exe is not built (build the Windows tree first)")
    for program in sorted(stage.glob("*.exe")):
        if not (windows / program.name).exists():
            shutil.copy2(program, windows / program.name)


def _run_installer(device, args, answers):
    """Runs wceload with args while answers() works its dialogs; returns
    (exit code, printed result)."""
    ensure_platform(device)
    # The device's desktop up first: two programs that start a fresh
    # device's desktop at once can make one of them fail.
    device_ui.hxctl(device, "gone", "#32770", "-", 0)
    with tempfile.TemporaryFile() as out:
        proc = dev._launch(device, INSTALLER, args, capture=out)
        worker = threading.Thread(target=answers, args=(proc,), daemon=True) if answers else None
        if worker:
            worker.start()
        try:
            code = proc.wait(timeout=300)
        except subprocess.TimeoutExpired:
            import os
            import signal
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            code = -9
        if worker:
            worker.join(timeout=30)
        out.seek(0)
        return code, out.read().decode("utf-8", "replace").strip()


def _command_when_shown(device, proc, title, command):
    """Sends command to the dialog titled title once it shows, for as long
    as the installer runs; true when it was sent."""
    while proc.poll() is None:
        if device_ui.hxctl(device, "command", "#32770", title, command)[0] == 0:
            return True
    return False


def command_when_shown(device, proc, title, command):
    return _command_when_shown(device, proc, title, command)


def _click_when_shown(device, proc, caption, button):
    while proc.poll() is None:
        if device_ui.click(device, caption, button, timeout_ms=5000):
            return True
    return False


def install_package(device, cab=None, card=None, yes=False, answers=None):
    """Installs a package through the device's installer, as a user would.
    answers(proc), when given, works the package's dialogs while the
    installer runs (yes gives the agreeing user's answers)."""
    cab = Path(cab) if cab else built_package()
    if not cab.is_file():
        raise dev.DeviceError(f"no package {cab} (build first: tools/build)")
    root = Path(device).resolve() / "root"
    (root / "Temp").mkdir(exist_ok=True)
    copy = root / "Temp" / cab.name
    shutil.copy2(cab, copy)
    args = ["/silent"] + (["/dest", "\\" + card] if card else []) + ["D:\\Temp\\" + cab.name]

    def agree(proc):
        if _command_when_shown(device, proc, AGREEMENT_TITLE, AGREE):
            _click_when_shown(device, proc, TIPS_CAPTION, "Yes")
    try:
        return _run_installer(device, args, agree if yes else answers)
    finally:
        copy.unlink(missing_ok=True)


def uninstall(device, yes=False):
    """Removes the installed product through the device's installer."""
    def confirm(proc):
        if _command_when_shown(device, proc, REASON_TITLE, REASON_OK):
            _click_when_shown(device, proc, TIPS_CAPTION, "OK")
    return _run_installer(device, ["/silent", "/uninstall", APP_NAME], confirm if yes else None)


def write_program_shortcut(device_dir):
    """Called by `device install`: the program folder's shortcut to
    HalvexPPC and its copy in the startup folder, as the installer makes
    them (start at power-on copies or deletes that copy)."""
    root = Path(device_dir).resolve() / "root"
    folder = root / dev.PROGRAM_FOLDER
    if not (folder / "HalvexPPC.exe").exists():
        return
    target = '"\\' + str(dev.PROGRAM_FOLDER).replace("/", "\\") + '\\HalvexPPC.exe"'
    shortcut = f"{len(target)}#{target}".encode("utf-8")
    (folder / (APP_NAME + ".lnk")).write_bytes(shortcut)
    (root / "Windows" / "StartUp").mkdir(parents=True, exist_ok=True)
    (root / "Windows" / "StartUp" / (APP_NAME + ".lnk")).write_bytes(shortcut)


def shortcut_target(device, shortcut):
    """(program, arguments) of a shortcut file in the device."""
    path = Path(device).resolve() / "root" / shortcut.lstrip("\\").replace("\\", "/")
    if not path.is_file():
        raise dev.DeviceError(f"no shortcut {shortcut}")
    text = path.read_text(encoding="utf-8", errors="replace").strip()
    count, sep, target = text.partition("#")
    if not sep or not count.isdigit() or not target:
        raise dev.DeviceError(f"{shortcut} is not a shortcut")
    if target.startswith('"'):
        program, _, rest = target[1:].partition('"')
    else:
        program, _, rest = target.partition(" ")
    return program, rest.split()


def open_shortcut(device, shortcut, uptime_ms=None):
    """Starts what the shortcut points at (uptime_ms: on a device that has
    been on that long, see device clock)."""
    program, args = shortcut_target(device, shortcut)
    return dev.start(device, program, args, uptime_ms=uptime_ms)


def run_startup(device):
    folder = Path(device).resolve() / "root" / "Windows" / "StartUp"
    started = []
    for link in sorted(folder.glob("*.lnk")):
        started.append(open_shortcut(device, "\\Windows\\StartUp\\" + link.name))
    return started


def _report(result):
    code, text = result
    if text:
        print(text)
    return code


def register(subparsers):
    p = subparsers.add_parser("install-package", help="install a package through the device's installer")
    p.add_argument("dir")
    p.add_argument("cab", nargs="?", help="the package (default build/package/Halvex.cab)")
    p.add_argument("--card", help="install onto this storage card")
    p.add_argument("--yes", action="store_true", help="agree to the licence and start the program")
    p.set_defaults(func=lambda a: _report(install_package(a.dir, a.cab, a.card, a.yes)))

    p = subparsers.add_parser("uninstall", help="remove the installed program through the device's installer")
    p.add_argument("dir")
    p.add_argument("--yes", action="store_true", help="confirm the removal with the first reason")
    p.set_defaults(func=lambda a: _report(uninstall(a.dir, a.yes)))

    p = subparsers.add_parser("open", help="tap a shortcut of the device")
    p.add_argument("dir")
    p.add_argument("shortcut", help="device path of the .lnk file")
    p.set_defaults(func=lambda a: print(f"started (pid {open_shortcut(a.dir, a.shortcut).pid})"))

    p = subparsers.add_parser("startup", help="run the startup folder's shortcuts, as at boot")
    p.add_argument("dir")
    p.set_defaults(func=lambda a: print(f"{len(run_startup(a.dir))} started"))
