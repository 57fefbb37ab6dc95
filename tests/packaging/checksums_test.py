"""The release folder: scripts/collect-release.sh gathers the Windows zip and
setup, and the Debian package where the Linux build has made one, with their
SHA256SUMS, which names each file once and which `sha256sum -c` accepts in
that folder.

Usage: checksums_test.py COLLECT_SCRIPT FOLDER ZIP SETUP [DEB_GLOB]
"""

import glob
import os
import subprocess
import sys

from checks import check, outcome


def main():
    script, folder, zip_file, setup = sys.argv[1:5]
    files = [zip_file, setup]
    debs = sorted(glob.glob(sys.argv[5])) if len(sys.argv) > 5 else []
    if debs:
        files.append(debs[-1])
    else:
        print("no Debian package built beside this build: the zip and the setup only")
    result = subprocess.run([script, folder, *files], capture_output=True, text=True)
    if not check(result.returncode == 0, f"collect-release.sh gathers {len(files)} files"):
        print(result.stdout, result.stderr)
        return outcome()
    sums = os.path.join(folder, "SHA256SUMS")
    lines = open(sums).read().splitlines()
    names = sorted(line.split("  ", 1)[1] for line in lines if "  " in line)
    expected = sorted(os.path.basename(f) for f in files)
    check(names == expected and len(lines) == len(expected), f"SHA256SUMS names each file once ({names})")
    verify = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=folder, capture_output=True, text=True)
    print(verify.stdout.strip())
    check(verify.returncode == 0, "sha256sum -c SHA256SUMS passes in the release folder")
    return outcome()


if __name__ == "__main__":
    sys.exit(main())
