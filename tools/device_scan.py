"""A whole-device scan driven from outside, as a user starts it: the scan
command sent to HalvexPPC's main window, the "Scan finished" question
answered Yes whenever it shows, and the end read from the last-scan text
that the job stores in Config.dat."""

import time
from pathlib import Path

import device_ui
import halvex_device as dev

SCAN_COMMAND = 40010
LAST_SCAN_OFFSET, LAST_SCAN_UNITS = 34, 20


def last_scan_text(device):
    data = (Path(device) / "root" / dev.PROGRAM_FOLDER / "Config.dat").read_bytes()
    field = data[LAST_SCAN_OFFSET:LAST_SCAN_OFFSET + 2 * LAST_SCAN_UNITS]
    return field.decode("utf-16-le", "replace").split("\0", 1)[0]


def scan_whole_device(device, timeout=300):
    """Runs one scan to its end; its outcome (detection list or summary) is
    then on the screen. Raises DeviceError when it does not end in time."""
    before = last_scan_text(device)
    if not device_ui.command(device, SCAN_COMMAND):
        raise dev.DeviceError("could not send the scan command")
    end = time.time() + timeout
    while time.time() < end and last_scan_text(device) == before:
        device_ui.click(device, "Scan finished", "Yes", timeout_ms=500)
        time.sleep(0.5)
    if last_scan_text(device) == before:
        raise dev.DeviceError("the scan did not finish in time")
    device_ui.click(device, "Scan finished", "Yes", timeout_ms=1000)
    return last_scan_text(device)
