"""The unsanitized Release trees the benchmarks build their native tools in,
each with only the folders those tools need (HALVEX_ONLY_FOLDERS)."""

import subprocess
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent

# halvex-scan, halvex-defs and the open-read-close floor (build/bench).
SCAN_FOLDERS = [
    "shared/text", "shared/bytes", "shared/scoped", "testsupport", "shared/cab", "shared/file_types",
    "shared/program_folder", "platform/cedb", "shared/service_settings", "shared/virusdb", "tools/halvex-defs",
    "tools/halvex-scan", "samples", "bench"]

# The content server and its load generator (build/bench-content).
CONTENT_FOLDERS = [
    "shared/text", "shared/bytes", "shared/scoped", "testsupport", "shared/program_folder", "platform/cedb",
    "shared/service_settings", "shared/virusdb", "shared/messages", "shared/info_files", "COMM/DLL/Wirelet/protocol",
    "tools/halvex-sign", "tools/halvex-content-server/responder", "tools/halvex-content-server", "bench"]


def build(tree, folders, targets):
    """Configures tree with folders and builds targets in it."""
    subprocess.run(["cmake", "-S", str(REPO), "-B", str(tree), "-G", "Ninja", "-DHALVEX_SANITIZE=OFF",
                    "-DCMAKE_BUILD_TYPE=Release", "-DHALVEX_ONLY_FOLDERS=" + ";".join(folders)],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(tree), "--target", *targets], check=True, stdout=subprocess.DEVNULL)
