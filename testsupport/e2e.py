"""End-to-end tests: the real programs in a device of their own.

A test makes a DeviceFixture (a fresh device in a temporary folder with the
built suite installed), sets the settings it wants in Config.dat, starts
HalvexPPC and works it from outside with tools/device's commands.
"""

import os
import shutil
import struct
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tools"))
import halvex_device as dev  # noqa: E402
import device_log  # noqa: E402
import device_sms  # noqa: E402
import device_ui  # noqa: E402

MAIN_TITLE = "Halvex Anti-Virus"

# Config.dat word 0 fields: (shift, width).
HANDLING = (4, 4)       # real-time checks: index 0 ask, 1 delete at once
FIRST_RUN = (13, 1)
PROTECTION = (14, 1)


def build_win():
    return Path(os.environ.get("HALVEX_BUILD_WIN", REPO / "build" / "win"))


def native_stage():
    return Path(os.environ.get("HALVEX_BUILD_NATIVE", REPO / "build" / "native")) / "device"


class DeviceFixture:
    def __init__(self, vga=False):
        self.base = Path(tempfile.mkdtemp(prefix="halvex-e2e-"))
        self.dir = self.base / "device"
        dev.create(self.dir, vga=vga)
        dev.install(self.dir, build_win())
        if native_stage().is_dir():
            shutil.copytree(native_stage(), self.dir / "root", dirs_exist_ok=True)
        self.program = self.dir / "root" / dev.PROGRAM_FOLDER
        self.set_definitions_due(2100)

    def close(self):
        dev.stop(self.dir)
        shutil.rmtree(self.base, ignore_errors=True)

    # ---- settings -----------------------------------------------------------

    def _config(self):
        return bytearray((self.program / "Config.dat").read_bytes())

    def set_word0(self, field, value):
        data = self._config()
        word, = struct.unpack_from("<H", data, 0)
        shift, width = field
        mask = ((1 << width) - 1) << shift
        word = (word & ~mask) | ((value << shift) & mask)
        struct.pack_into("<H", data, 0, word)
        (self.program / "Config.dat").write_bytes(bytes(data))

    def set_definitions_due(self, year):
        """Moves the definitions-due time, so that no update question shows."""
        data = self._config()
        struct.pack_into("<5H", data, 24, 0, 16, 1, 1, year)
        (self.program / "Config.dat").write_bytes(bytes(data))

    # ---- programs ----------------------------------------------------------

    def start_halvex(self, uptime_ms=600000):
        """Starts HalvexPPC on a device that has been on for uptime_ms (ten
        minutes: not at boot) and answers its start-up question as a user
        who does not want to update now."""
        dev.start(self.dir, "HalvexPPC.exe", settle=1.0, uptime_ms=uptime_ms)
        device_ui.click(self.dir, MAIN_TITLE, "No", timeout_ms=4000)
        if not device_ui.wait(self.dir, timeout_ms=15000):
            raise AssertionError("HalvexPPC's main window did not show")

    def stop_programs(self):
        dev.stop(self.dir)

    def sms(self, sender, text, name=None):
        """Delivers a message through the inbox service and returns its
        answer, "kept" or "deleted"."""
        return device_sms.deliver(self.dir, sender, text, name=name)

    def sms_in_background(self, sender, text, name=None):
        """Delivers a message on a thread of its own (the inbox service waits
        while HalvexPPC asks); join() returns the answer."""
        result = {}
        thread = threading.Thread(target=lambda: result.update(answer=self.sms(sender, text, name)))
        thread.start()

        def join(timeout=60):
            thread.join(timeout)
            return result.get("answer")
        return join

    def messages(self):
        """(folder, sender's number, text) of every stored message."""
        return device_sms.messages(self.dir)

    def log(self):
        """The event log, newest first, as (code, text) pairs."""
        return [(code, text) for _, code, text in device_log.read_log(self.program / "HalvexDB.cdb")]


def sample_sms_text():
    path = Path(os.environ.get("HALVEX_BUILD_NATIVE", REPO / "build" / "native")) / "samples" / "generated" / \
        "sms-sample.txt"
    return path.read_text(encoding="utf-8").strip()


def wait_until(predicate, timeout=15.0, step=0.2):
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def main():
    unittest.main(verbosity=2)
