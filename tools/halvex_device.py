"""The emulated handset: a Wine prefix whose drive D: is a device root folder.

A device folder DIR holds:
  prefix/       the Wine prefix (drive_c hard-linked from a prepared template)
  root/         drive D: with \\Windows, \\Program Files\\Halvex\\Anti-Virus,
                \\My Documents and \\Storage Card
  device.json   screen size
  root/Windows/DeviceClock.txt  when the device started (see device_clock.py)
  xvfb.json     the X server this tool started for the device, if any
  logs/         what the device's programs wrote to stdout/stderr

Programs run inside the device's virtual desktop (the handset's screen), with
their current directory on D:, so handset paths that start with a backslash
land inside the device.
"""

import fcntl
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
PROGRAM_FOLDER = "Program Files/Halvex/Anti-Virus"
PROGRAM_FOLDER_WIN = "D:\\Program Files\\Halvex\\Anti-Virus\\"
ROOT_FOLDERS = ["Windows", "Windows/StartUp", "Windows/Start Menu/Programs", PROGRAM_FOLDER, "My Documents",
                "Storage Card", "Temp"]
SIZES = {"qvga": (240, 320), "vga": (480, 640)}


class DeviceError(Exception):
    pass


def cache_dir():
    base = os.environ.get("HALVEX_CACHE")
    if base:
        return Path(base)
    xdg = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return Path(xdg) / "halvex"


def wine_env(device=None, display=None):
    env = dict(os.environ)
    env["WINEDEBUG"] = env.get("HALVEX_WINEDEBUG", "-all")
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    env.pop("WINEARCH", None)
    if device is not None:
        env["WINEPREFIX"] = str(Path(device) / "prefix")
    if display:
        env["DISPLAY"] = display
    return env


def wine_version():
    out = subprocess.run(["wine", "--version"], capture_output=True, text=True, check=True).stdout
    return out.split()[0].replace("/", "_")


# ---- the prepared prefix --------------------------------------------------

def template_prefix():
    """A booted Wine prefix kept in the cache; made once per Wine version."""
    template = cache_dir() / f"wine-template-{wine_version()}"
    if (template / "system.reg").exists():
        return template
    template.parent.mkdir(parents=True, exist_ok=True)
    with open(str(template) + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if (template / "system.reg").exists():
            return template
        work = Path(str(template) + ".work")
        shutil.rmtree(work, ignore_errors=True)
        env = wine_env()
        env["WINEPREFIX"] = str(work)
        env.pop("DISPLAY", None)
        print("device: preparing a Wine prefix (once per machine)...", file=sys.stderr)
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env)
        if not (work / "system.reg").exists():
            raise DeviceError("wineboot did not create a prefix")
        work.rename(template)
    return template


def _copy_prefix(template, prefix):
    prefix.mkdir(parents=True)
    for entry in template.iterdir():
        if entry.name == "dosdevices":
            continue
        if entry.name == "drive_c":
            # Hard links: seconds instead of copying ~700 MB. Wine writes new
            # files there, never into the system files it installed.
            subprocess.run(["cp", "-al", str(entry), str(prefix / "drive_c")], check=True)
        elif entry.is_dir():
            shutil.copytree(entry, prefix / entry.name, symlinks=True)
        else:
            shutil.copy2(entry, prefix / entry.name)
    dos = prefix / "dosdevices"
    dos.mkdir()
    os.symlink("../drive_c", dos / "c:")
    os.symlink("../../root", dos / "d:")
    os.symlink("/", dos / "z:")


def _append_user_registry(prefix, width, height):
    # Every program opens in one virtual desktop of the handset's size; a
    # crash ends the program instead of opening the debugger's dialog.
    stamp = int(time.time())
    text = (
        f"\n[Software\\\\Wine\\\\Explorer] {stamp}\n"
        '"Desktop"="Default"\n'
        f"\n[Software\\\\Wine\\\\Explorer\\\\Desktops] {stamp}\n"
        f'"Default"="{width}x{height}"\n'
        f"\n[Software\\\\Wine\\\\WineDbg] {stamp}\n"
        '"ShowCrashDialog"=dword:00000000\n'
    )
    text += _menu_metrics(width, height, stamp)
    with open(prefix / "user.reg", "a", encoding="utf-8") as reg:
        reg.write(text)


MENU_FONT_PX, MENU_ITEM_PX, BASE_SHORT_SIDE = 11, 19, 240


def _menu_metrics(width, height, stamp):
    """Popup and tray menus at the handset's density: a VGA handset (192
    dpi) has menus twice the pixels of a QVGA one, the same physical size.
    The desktop's menu font and item height, scaled like the programs'
    own texts (the programs draw everything else themselves)."""
    scale = max(1.0, min(width, height) / BASE_SHORT_SIDE)
    face = "Tahoma".encode("utf-16-le").ljust(64, b"\0")
    font = struct.pack("<5i8B", -round(MENU_FONT_PX * scale), 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 5, 0) + face
    item_twips = -15 * round(MENU_ITEM_PX * scale)
    return (
        f"\n[Control Panel\\\\Desktop\\\\WindowMetrics] {stamp}\n"
        f'"MenuFont"=hex:{",".join(f"{b:02x}" for b in font)}\n'
        f'"MenuHeight"="{item_twips}"\n'
        f'"MenuWidth"="{item_twips}"\n'
    )


# ---- plug-in modules: tools/device_*.py -------------------------------------

def plugin_modules():
    import importlib.util
    modules = []
    for path in sorted(Path(__file__).resolve().parent.glob("device_*.py")):
        spec = importlib.util.spec_from_file_location(path.stem, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        modules.append(module)
    return modules


def _run_hooks(name, device):
    for module in plugin_modules():
        hook = getattr(module, name, None)
        if hook:
            hook(str(device))


CREATE_HOOKS = ["on_create", "add_default_connections"]
INSTALL_HOOKS = ["register_plugin", "write_program_shortcut"]


# ---- device operations -------------------------------------------------------

def device_info(device):
    path = Path(device) / "device.json"
    if not path.exists():
        raise DeviceError(f"{device} is not a device (no device.json); make one with: device create {device}")
    return json.loads(path.read_text())


def create(device, vga=False, hooks=True):
    device = Path(device).resolve()
    if (device / "device.json").exists():
        raise DeviceError(f"{device} already holds a device")
    device.mkdir(parents=True, exist_ok=True)
    width, height = SIZES["vga" if vga else "qvga"]
    _copy_prefix(template_prefix(), device / "prefix")
    _append_user_registry(device / "prefix", width, height)
    for folder in ROOT_FOLDERS:
        (device / "root" / folder).mkdir(parents=True, exist_ok=True)
    (device / "logs").mkdir(exist_ok=True)
    (device / "device.json").write_text(json.dumps({"width": width, "height": height}) + "\n")
    if hooks:
        for name in CREATE_HOOKS:
            _run_hooks(name, device)
    return device


def stage_folders(build=None):
    """The staged device trees of the builds: Windows programs, native data."""
    win = Path(build) if build else REPO / "build" / "win"
    folders = [win / "device"]
    native = REPO / "build" / "native" / "device"
    if build is None and native.is_dir():
        folders.append(native)
    return folders


def install(device, build=None, root=None, hooks=True):
    device = Path(device).resolve()
    device_info(device)
    stages = [s for s in stage_folders(build) if s.is_dir()]
    if not stages:
        raise DeviceError(f"nothing to install: {stage_folders(build)[0]} does not exist (build first)")
    target = Path(root) if root else device / "root"
    for stage in stages:
        shutil.copytree(stage, target, dirs_exist_ok=True)
    if hooks:
        for name in INSTALL_HOOKS:
            _run_hooks(name, device)


def ensure_display(device):
    """The X display the device's desktop appears on: the user's when there
    is one, else an Xvfb of the device's own."""
    device = Path(device)
    if os.environ.get("DISPLAY") and not os.environ.get("HALVEX_HEADLESS"):
        return os.environ["DISPLAY"]
    state = device / "xvfb.json"
    if state.exists():
        info = json.loads(state.read_text())
        if _alive(info["pid"]) and Path(f"/tmp/.X11-unix/X{info['number']}").exists():
            return f":{info['number']}"
    size = device_info(device)
    # Square and at least VGA, so the handset's screen fits either way round.
    side = max(size["width"], size["height"], 640)
    for number in range(90, 400):
        if Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists():
            continue
        proc = subprocess.Popen(
            ["Xvfb", f":{number}", "-screen", "0", f"{side}x{side}x24",
             "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        for _ in range(100):
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                state.write_text(json.dumps({"pid": proc.pid, "number": number}) + "\n")
                return f":{number}"
            if proc.poll() is not None:
                break
            time.sleep(0.05)
        if proc.poll() is None:
            proc.kill()
    raise DeviceError("could not start Xvfb")


def _alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def device_path(program):
    """A device path (\\Windows\\inbox.exe) or a program folder file name."""
    if program.startswith("\\"):
        return "D:" + program
    if len(program) > 1 and program[1] == ":":
        return program
    return PROGRAM_FOLDER_WIN + program


def unix_to_wine(path):
    """A Linux path as Wine sees it through drive Z:."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def _launch(device, program, args, env_extra=None, root=None, capture=None, capture_errors=None):
    device = Path(device).resolve()
    device_info(device)
    display = ensure_display(device)
    env = wine_env(device, display)
    if env_extra:
        env.update(env_extra)
    # One server for the device's programs; it must not hold our output open.
    subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    logs = device / "logs"
    logs.mkdir(exist_ok=True)
    name = Path(program.replace("\\", "/")).name or "program"
    log = open(logs / f"{name}.log", "ab")
    cwd = Path(root) if root else device / "root"
    proc = subprocess.Popen(["wine", device_path(program)] + list(args), cwd=cwd, env=env,
                            stdin=subprocess.DEVNULL, stdout=capture if capture else log,
                            stderr=capture_errors if capture_errors else log,
                            start_new_session=True)
    log.close()
    return proc


# ---- the device's clock --------------------------------------------------------

CLOCK = Path("Windows") / "DeviceClock.txt"


def set_uptime(device, uptime_ms, root=None):
    """Makes the device uptime_ms old now: its programs' tick count counts
    from then (platform/clock)."""
    path = (Path(root) if root else Path(device) / "root") / CLOCK
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f"{int(time.time() * 1000) - int(uptime_ms)}\n", encoding="ascii")


def uptime(device):
    """The device's age in milliseconds, or None before its first start."""
    path = Path(device) / "root" / CLOCK
    try:
        start = int(path.read_text(encoding="ascii").strip())
    except (OSError, ValueError):
        return None
    return max(0, int(time.time() * 1000) - start)


def _power_on(device, uptime_ms=None):
    """The device starts with its first program (or is made uptime_ms old)."""
    if uptime_ms is not None or not (Path(device) / "root" / CLOCK).exists():
        set_uptime(device, uptime_ms or 0)


_running = []  # programs started here that may outlive this call


def start(device, program, args=(), settle=1.0, uptime_ms=None):
    """Starts a program and returns once it runs (or has already ended).
    The device's clock starts with its first program; uptime_ms sets its
    age instead."""
    device_info(device)
    _power_on(device, uptime_ms)
    proc = _launch(device, program, args)
    _running.append(proc)
    deadline = time.time() + settle
    while time.time() < deadline:
        if proc.poll() is not None:
            if proc.returncode != 0:
                raise DeviceError(f"{program} ended at once with exit code {proc.returncode}")
            break
        time.sleep(0.05)
    with open(Path(device) / "logs" / "pids", "a") as pids:
        pids.write(f"{proc.pid}\n")
    return proc


def run(device, program, args=(), timeout=None, env_extra=None, root=None):
    """Runs a program to its end and returns its exit code. In a root of
    its own (the test runner's) the device's clock is left alone."""
    if root is None:
        device_info(device)
        _power_on(device)
    proc = _launch(device, program, args, env_extra, root)
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        raise


def run_capture_both(device, program, args=(), timeout=120):
    """As run_capture, but returns (exit code, standard output, standard
    error) of this run alone (the log file is shared by parallel runs)."""
    import tempfile
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = _launch(device, program, args, capture=out, capture_errors=err)
        try:
            code = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            code = -9
        out.seek(0)
        err.seek(0)
        return code, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")


def run_capture(device, program, args=(), timeout=120):
    """Runs a program to its end; returns its exit code and what it printed.

    The output goes through a file, not a pipe: the device's background
    processes (which the first program of a device starts) inherit the
    handle and would keep a pipe open after the program ends."""
    import tempfile
    with tempfile.TemporaryFile() as out:
        proc = _launch(device, program, args, capture=out)
        try:
            code = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            code = -9
        out.seek(0)
        return code, out.read().decode("utf-8", "replace")


def stop(device):
    """Ends the device's programs (its wineserver, by the prefix) and the X
    server this tool started for it."""
    device = Path(device).resolve()
    env = wine_env(device)
    if (device / "prefix").is_dir():
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
    state = device / "xvfb.json"
    if state.exists():
        info = json.loads(state.read_text())
        if _alive(info["pid"]):
            os.kill(info["pid"], signal.SIGTERM)
        state.unlink()
    (device / "logs" / "pids").unlink(missing_ok=True)
    (device / "root" / CLOCK).unlink(missing_ok=True)


def screenshot(device, png):
    """Saves the device's screen as a PNG."""
    device = Path(device).resolve()
    tool = device / "root" / "Windows" / "hxshot.exe"
    if not tool.exists():
        built = REPO / "build" / "win" / "device" / "Windows" / "hxshot.exe"
        if not built.exists():
            raise DeviceError("hxshot.exe is not built (build the Windows tree first)")
        shutil.copy2(built, tool)
    bmp = Path(str(png) + ".bmp")
    code = run(device, "\\Windows\\hxshot.exe", [unix_to_wine(bmp)], timeout=60)
    if code != 0 or not bmp.exists():
        raise DeviceError(f"screenshot failed (exit code {code})")
    write_png(png, *read_bmp(bmp))
    bmp.unlink()
    return Path(png)


# ---- images ------------------------------------------------------------------

def read_bmp(path):
    """Width, height and top-down RGB rows of a 24-bit BMP."""
    data = Path(path).read_bytes()
    if len(data) < 54 or data[:2] != b"BM":
        raise DeviceError("not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24 or width <= 0 or height == 0:
        raise DeviceError("unsupported BMP")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        row = data[start:start + width * 3]
        if len(row) < width * 3:
            raise DeviceError("truncated BMP")
        rgb = bytearray(row)
        rgb[0::3], rgb[2::3] = row[2::3], row[0::3]  # BGR -> RGB
        rows.append(bytes(rgb))
    if height > 0:
        rows.reverse()
    return width, abs(height), rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    Path(path).write_bytes(png)
