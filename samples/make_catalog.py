#!/usr/bin/env python3
"""The sample content-server catalog: one definition release newer than the
shipped definitions and one harmless removal tool, signed with a sample key.

  make_catalog.py OUT [--native DIR] [--win DIR]

Writes into OUT (a folder outside any device):
  catalog/definitions/2008013101/update.scrt  signs samples/newcomer.bin only
  catalog/tools/HalvexSampleKiller/1/HalvexSampleKiller.exe (+ .sig)
  catalog/signing-key.pem       the private half: it never goes into a device
  samples/newcomer.bin          the harmless "infected" file only this release detects
  Service.ini                   what the handset and the server share, with
                                the key's public half as SigningKey

An existing key is kept, so a device made earlier stays able to check the
tools. Prints the Service.ini path.
"""

import argparse
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
RELEASE = "2008013101"
NEWCOMER_NAME = "Sample.Newcomer"
TOOL = "HalvexSampleKiller"
SCRAMBLE_KEY = "0x5A"  # the built-in default, written out


def newcomer_bytes():
    """A harmless file, the same on every run, that no shipped signature
    matches (the shipped script signs the other sample files)."""
    line = f"Halvex harmless test file: detected as {NEWCOMER_NAME} from release {RELEASE} on.\n"
    return (line * (4096 // len(line) + 1)).encode("ascii")[:4096]


def run(args, **kwargs):
    return subprocess.run([str(a) for a in args], check=True, capture_output=True, text=True, **kwargs).stdout


def make(out, native, win):
    out = Path(out)
    defs = native / "bin" / "halvex-defs"
    sign = native / "bin" / "halvex-sign"
    tool = win / "testtools" / f"{TOOL}.exe"
    for needed in (defs, sign, tool):
        if not needed.exists():
            raise SystemExit(f"make_catalog: {needed} is not built")
    catalog = out / "catalog"
    release = catalog / "definitions" / RELEASE
    tools = catalog / "tools" / TOOL / "1"
    samples = out / "samples"
    for folder in (release, tools, samples, catalog / "components"):
        folder.mkdir(parents=True, exist_ok=True)

    key = catalog / "signing-key.pem"
    if key.exists():
        key_line = run([sign, "public-key", key]).strip()
    else:
        key_line = run([sign, "new-key", key]).strip()
    if not key_line.startswith("SigningKey="):
        key_line = "SigningKey=" + key_line
    settings = out / "Service.ini"
    settings.write_text(f"ScrambleKey={SCRAMBLE_KEY}\nServerAddress=http://127.0.0.1\n{key_line}\n")

    newcomer = samples / "newcomer.bin"
    newcomer.write_bytes(newcomer_bytes())
    line = run([defs, "--service-ini", settings, "sign", "--name", NEWCOMER_NAME, newcomer])
    run([defs, "--service-ini", settings, "write-script", "--out", release / "update.scrt"], input=line)

    target = tools / f"{TOOL}.exe"
    target.write_bytes(tool.read_bytes())
    run([sign, "sign", key, target])
    return settings


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--native", default=str(REPO / "build" / "native"))
    parser.add_argument("--win", default=str(REPO / "build" / "win"))
    args = parser.parse_args()
    print(make(args.out, Path(args.native), Path(args.win)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
