#!/usr/bin/env python3
"""The installation package end to end: Halvex.cab installed through the
device's wceload.exe into a fresh device (main memory and a storage card),
the program started from its shortcut and catching an infected message,
the agreement declined, damaged packages refused, Cardwake, and removal."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "testsupport"))
import e2e  # noqa: E402

sys.path.insert(0, str(e2e.REPO / "tools"))
import device_package  # noqa: E402

dev, device_ui = e2e.dev, e2e.device_ui
PRODUCT_KEY = "HKCU\\Software\\Halvex\\Anti-Virus"
RULES_KEY = "HKLM\\Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules"
RULE_CLSID = "{3AB4C10E-673C-494c-98A2-CC2E91A48125}"
MAIN_FOLDER = "\\Program Files\\Halvex\\Anti-Virus"
CARD_FOLDER = "\\Storage Card\\Program Files\\Halvex\\Anti-Virus"
LINK = "Halvex Anti-Virus.lnk"
PROGRAM_MENU = "\\Windows\\Start Menu\\Programs"
START_MENU = "\\Windows\\Start Menu"
STARTUP = "\\Windows\\StartUp"
# The device's own state files, which come and go with its programs.
DEVICE_FILES = {"DeviceClock.txt", "cemapi.db", "StorageCards.txt"}
UPTIME = 600000  # a device that has been on for ten minutes: the main window shows


def package():
    return Path(os.environ.get("HALVEX_PACKAGE", e2e.REPO / "build" / "package" / "Halvex.cab"))


class FreshDevice:
    """A device with nothing of the product on it."""

    def __init__(self):
        self.base = Path(tempfile.mkdtemp(prefix="halvex-package-"))
        self.dir = self.base / "device"
        dev.create(self.dir)
        self.root = self.dir / "root"

    def close(self):
        dev.stop(self.dir)
        shutil.rmtree(self.base, ignore_errors=True)

    def path(self, device_path):
        return self.root / device_path.lstrip("\\").replace("\\", "/")

    def reg(self, key, value):
        """The value's data as reg.exe prints it, or None when missing."""
        code, out = dev.run_capture(self.dir, "C:\\windows\\system32\\reg.exe", ["query", key, "/v", value])
        if code != 0:
            return None
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == value.lower():
                return parts[2] if len(parts) == 3 else ""
        return None

    def target(self, shortcut):
        return device_package.shortcut_target(self.dir, shortcut)[0]

    def product_files(self):
        """Every file of the product still in the device (the platform's own
        programs in \\Windows excepted)."""
        platform = {p.name for p in (e2e.build_win() / "device" / "Windows").glob("*")}
        found = []
        for path in self.root.rglob("*"):
            relative = "\\" + str(path.relative_to(self.root)).replace("/", "\\")
            in_windows = path.parent == self.root / "Windows"
            if path.is_file() and not (in_windows and (path.name in platform or path.name in DEVICE_FILES)):
                found.append(relative)
        return sorted(found)


@unittest.skipUnless(package().is_file(), "the package is not built")
class PackageEndToEnd(unittest.TestCase):
    def setUp(self):
        self.device = FreshDevice()

    def tearDown(self):
        self.device.close()

    def install(self, **options):
        code, text = device_package.install_package(self.device.dir, package(), **options)
        return code, text

    def sms_in_background(self, sender, text):
        result = {}
        worker = threading.Thread(
            target=lambda: result.update(answer=e2e.device_sms.deliver(self.device.dir, sender, text)))
        worker.start()

        def join(timeout=60):
            worker.join(timeout)
            return result.get("answer")
        return join

    def test_main_memory_install_works_and_removal_takes_it_away(self):
        d = self.device
        baseline = d.product_files()
        code, text = self.install(yes=True)
        self.assertEqual(code, 0, text)
        # The start question was answered Yes: HalvexPPC runs; its own
        # first-run question is answered No.
        device_ui.click(d.dir, e2e.MAIN_TITLE, "No", timeout_ms=20000)
        self.assertTrue(device_ui.wait(d.dir, timeout_ms=20000), "HalvexPPC started after the installation")
        for name in ["HalvexPPC.exe", "HalvexRcDll.dll", "Cardwake.exe", "Config.dat", "script.txt"]:
            self.assertTrue(d.path(MAIN_FOLDER + "\\" + name).is_file(), name)
        self.assertTrue(d.path("\\Windows\\HalvexSMSF.dll").is_file())
        self.assertEqual(d.path(MAIN_FOLDER + "\\HalvexConfig\\HalvexPartner.ini").read_bytes(), b"947")
        self.assertEqual(d.reg(PRODUCT_KEY, "AppFullPath"), MAIN_FOLDER)
        self.assertEqual(d.reg(PRODUCT_KEY, "WMProgramPath"), PROGRAM_MENU)
        self.assertEqual(d.reg(PRODUCT_KEY, "WMStartMenuPath"), START_MENU)
        self.assertEqual(d.reg(RULES_KEY, RULE_CLSID), "0x1", "the plug-in registered itself")
        program = MAIN_FOLDER + "\\HalvexPPC.exe"
        for folder in [MAIN_FOLDER, PROGRAM_MENU, START_MENU, STARTUP]:
            self.assertEqual(d.target(folder + "\\" + LINK), program, folder)
        self.assertFalse(d.path("\\Windows\\Cardwake.exe").exists(), "no launcher in main memory")

        # Started again from the program menu, and an infected message is caught.
        dev.stop(d.dir)
        device_package.open_shortcut(d.dir, PROGRAM_MENU + "\\" + LINK, uptime_ms=UPTIME)
        device_ui.click(d.dir, e2e.MAIN_TITLE, "No", timeout_ms=20000)  # the out-of-date question
        self.assertTrue(device_ui.wait(d.dir, timeout_ms=20000), "the shortcut starts the main screen")
        answer = self.sms_in_background("+15550123", e2e.sample_sms_text())
        question = device_ui.text(d.dir, "Virus found", timeout_ms=30000)
        self.assertIsNotNone(question, "the installed plug-in hands the message to HalvexPPC")
        self.assertTrue(device_ui.click(d.dir, "Virus found", "Yes"))
        self.assertEqual(answer(), "deleted")

        # Removal: HalvexPPC is told to quit and everything of it goes.
        code, text = device_package.uninstall(d.dir, yes=True)
        self.assertEqual(code, 0, text)
        self.assertTrue(device_ui.wait(d.dir, gone=True, timeout_ms=10000), "HalvexPPC quit")
        for value in ["AppFullPath", "WMProgramPath", "WMStartMenuPath"]:
            self.assertIsNone(d.reg(PRODUCT_KEY, value), value)
        self.assertIsNone(d.reg(RULES_KEY, RULE_CLSID), "the plug-in unregistered")
        self.assertFalse(d.path(MAIN_FOLDER).exists(), "the program folder went with its data")
        self.assertEqual([f for f in d.product_files() if f not in baseline], [],
                         "nothing of the program is left")
        code, text = device_package.uninstall(d.dir, yes=True)
        self.assertEqual(code, 2, "a second removal finds nothing: " + text)

    def install_answering(self, command, start_answer=None, **options):
        """Installs while this test answers the agreement with command (and
        the start question with start_answer)."""
        shown = []

        def answers(proc):
            shown.append(device_package.command_when_shown(self.device.dir, proc, "Halvex Agreement", command))
            if shown[-1] and start_answer:
                device_ui.click(self.device.dir, "Halvex tips", start_answer, timeout_ms=60000)
        result = device_package.install_package(self.device.dir, package(), answers=answers, **options)
        self.assertEqual(shown, [True], f"the agreement showed: {result}")
        return result

    def test_card_install_runs_the_launcher_which_waits_for_the_card(self):
        d = self.device
        code, text = self.install_answering(40001, "No", card="Storage Card")
        self.assertEqual(code, 0, text)
        for name in ["HalvexPPC.exe", "Cardwake.exe", "script.txt"]:
            self.assertTrue(d.path(CARD_FOLDER + "\\" + name).is_file(), name)
        self.assertFalse(d.path(MAIN_FOLDER + "\\HalvexPPC.exe").exists())
        self.assertEqual(d.path("\\Windows\\Cardwake.exe").read_bytes(),
                         d.path(CARD_FOLDER + "\\Cardwake.exe").read_bytes())
        self.assertEqual(d.reg(PRODUCT_KEY, "AppFullPath"), CARD_FOLDER)
        for folder in [CARD_FOLDER, PROGRAM_MENU, STARTUP]:
            self.assertEqual(d.target(folder + "\\" + LINK), "\\Windows\\Cardwake.exe", folder)
        self.assertEqual(d.path(CARD_FOLDER + "\\HalvexConfig\\HalvexPartner.ini").read_bytes(), b"947")
        self.assertFalse(device_ui.wait(d.dir, timeout_ms=1000), "the start question was answered No")

        # The card in: the launcher (the program menu's entry) starts the program.
        device_package.open_shortcut(d.dir, PROGRAM_MENU + "\\" + LINK, uptime_ms=UPTIME)
        device_ui.click(d.dir, e2e.MAIN_TITLE, "No", timeout_ms=20000)
        self.assertTrue(device_ui.wait(d.dir, timeout_ms=30000), "Cardwake started HalvexPPC")
        dev.stop(d.dir)

        # The card out: nothing starts until the card is in.
        subprocess.run([str(e2e.REPO / "tools" / "device"), "card", "remove", str(d.dir), "Storage Card"],
                       check=True, capture_output=True)
        launcher = device_package.open_shortcut(d.dir, PROGRAM_MENU + "\\" + LINK, uptime_ms=UPTIME)
        self.assertFalse(device_ui.wait(d.dir, timeout_ms=6000), "no program while the card is out")
        self.assertIsNone(launcher.poll(), "Cardwake keeps waiting")
        subprocess.run([str(e2e.REPO / "tools" / "device"), "card", "insert", str(d.dir), "Storage Card"],
                       check=True, capture_output=True)
        device_ui.click(d.dir, e2e.MAIN_TITLE, "No", timeout_ms=20000)
        self.assertTrue(device_ui.wait(d.dir, timeout_ms=30000), "started once the card showed")
        self.assertEqual(launcher.wait(timeout=30), 0, "Cardwake ends once it has started the program")

    def test_declined_agreement_installs_nothing(self):
        d = self.device
        baseline = d.product_files()
        code, text = self.install_answering(40004)
        self.assertEqual(code, 1, text)
        self.assertEqual(d.product_files(), baseline)
        self.assertIsNone(d.reg(PRODUCT_KEY, "WMProgramPath"))
        self.assertIsNone(d.reg(RULES_KEY, RULE_CLSID))


def damaged_packages(work):
    """(name, file, why) of packages the installer must refuse."""
    members = work / "members"
    members.mkdir()
    subprocess.run(["gcab", "-x", "-C", str(members), str(package())], check=True, capture_output=True)
    names = sorted(p.name for p in members.iterdir())
    xml = (members / "_setup.xml").read_text(encoding="utf-8")

    def cab(name, files, edit=None):
        folder = work / name
        folder.mkdir()
        for member in files:
            shutil.copy2(members / member, folder / member)
        if edit:
            (folder / "_setup.xml").write_text(edit(xml), encoding="utf-8")
        out = work / (name + ".cab")
        subprocess.run(["gcab", "-c", "-z", "-n", str(out)] + [str(folder / m) for m in files], check=True,
                       capture_output=True)
        return out

    whole = package().read_bytes()
    cut = work / "cut.cab"
    cut.write_bytes(whole[:len(whole) // 2])
    text = work / "text.cab"
    text.write_text("not a cabinet\n")
    return [
        ("truncated", cut, "cut in half"),
        ("not-a-cabinet", text, "a text file"),
        ("no-description", cab("nodesc", [n for n in names if n != "_setup.xml"]), "no _setup.xml"),
        ("malformed", cab("malformed", names, lambda x: x.replace("</wap-provisioningdoc>", "")), "unclosed"),
        ("missing-member", cab("missing", [n for n in names if n != "HalvexRcDll.dll"]), "a listed file missing"),
        ("escaping-path", cab("escape", names, lambda x: x.replace("%CE1%\\Halvex\\Anti-Virus", "%CE1%\\..\\Windows")),
         "an install folder outside its place"),
        ("no-setup-library", cab("nosetup", [n for n in names if n != "setup.dll"]), "the setup library missing"),
    ]


@unittest.skipUnless(package().is_file() and shutil.which("gcab"), "the package is not built")
class DamagedPackages(unittest.TestCase):
    def test_damaged_packages_are_refused_and_leave_nothing(self):
        work = Path(tempfile.mkdtemp(prefix="halvex-damaged-"))
        d = FreshDevice()
        try:
            baseline = d.product_files()
            for name, cab, why in damaged_packages(work):
                code, text = device_package.install_package(d.dir, cab)
                self.assertEqual(code, 2, f"{name} ({why}): {text}")
                self.assertTrue(text, f"{name}: a message says why")
                self.assertEqual(d.product_files(), baseline, f"{name}: nothing installed")
                self.assertFalse(d.path("\\Windows\\AppMgr\\Halvex Anti-Virus").exists(), name)
        finally:
            d.close()
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    e2e.main()
