"""The release folder: scripts/collect-release.sh gathers the Windows zip and
setup, and the Debian package where the Linux build has made one, with their
SHA256SUMS, which names each file once and which `sha256sum -c` accepts in
that folder. A signed release must carry timestamped signatures: the setup
signed without a timestamp, or the zip's program, is refused before anything
is gathered; the same signed with one (osslsigncode's own time-stamping
authority, a throwaway one) is gathered.

Usage: checksums_test.py COLLECT_SCRIPT FOLDER ZIP SETUP [DEB_GLOB]
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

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
    timestamp_rows(script, zip_file, setup)
    return outcome()


def timestamp_rows(script, zip_file, setup):
    work = tempfile.mkdtemp(prefix="velmora-timestamp-")
    try:
        def openssl(*arguments):
            subprocess.run(["openssl", *arguments], check=True, capture_output=True, cwd=work)

        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key", "-out", "signer.pem",
                "-days", "2", "-subj", "/CN=Velmora Timestamp Test", "-addext", "extendedKeyUsage=codeSigning")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "tsa.key", "-out", "tsa.pem",
                "-days", "2", "-subj", "/CN=Velmora Test Time-Stamping",
                "-addext", "extendedKeyUsage=critical,timeStamping")

        def signed(source, name, timestamped):
            output = os.path.join(work, name)
            tsa = ["-TSA-certs", "tsa.pem", "-TSA-key", "tsa.key", "-TSA-time", str(int(time.time()))]
            subprocess.run(["osslsigncode", "sign", "-certs", "signer.pem", "-key", "signer.key",
                            *(tsa if timestamped else []), "-in", source, "-out", output],
                           check=True, capture_output=True, cwd=work)
            return output

        def zipped_with(program, name):
            output = os.path.join(work, name)
            with zipfile.ZipFile(zip_file) as original, zipfile.ZipFile(output, "w") as copy:
                for entry in original.namelist():
                    data = original.read(entry)
                    if entry.endswith("velmora-desktop.exe"):
                        data = open(program, "rb").read()
                    copy.writestr(entry, data)
            return output

        program = os.path.join(work, "velmora-desktop.exe")
        with zipfile.ZipFile(zip_file) as original:
            entry = next(name for name in original.namelist() if name.endswith("velmora-desktop.exe"))
            with open(program, "wb") as f:
                f.write(original.read(entry))
        setup_name = os.path.basename(setup)
        os.makedirs(os.path.join(work, "timestamped"))
        os.makedirs(os.path.join(work, "bare"))
        good_setup = signed(setup, os.path.join("timestamped", setup_name), True)
        bare_setup = signed(setup, os.path.join("bare", setup_name), False)
        good_zip = zipped_with(signed(program, "program-timestamped.exe", True), "timestamped/" + os.path.basename(zip_file))
        bare_zip = zipped_with(signed(program, "program-bare.exe", False), "bare/" + os.path.basename(zip_file))
        folder = os.path.join(work, "release")
        for name, files, gathered, named in (
                ("a setup signed without a timestamp", [good_zip, bare_setup], False, setup_name),
                ("a zip whose program is signed without a timestamp", [bare_zip, good_setup], False,
                 os.path.basename(zip_file) + "/"),
                ("a release signed with timestamps", [good_zip, good_setup], True, None)):
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "kept.txt"), "w") as f:
                f.write("an earlier release folder\n")
            result = subprocess.run([script, folder, *files], capture_output=True, text=True)
            if gathered:
                check(result.returncode == 0 and os.path.exists(os.path.join(folder, "SHA256SUMS")),
                      f"{name}: gathered (exit {result.returncode}) {result.stderr.strip()}")
            else:
                check(result.returncode == 1 and "signed without a timestamp" in result.stderr and
                      named in result.stderr, f"{name}: refused, naming it ({result.returncode}: {result.stderr.strip()})")
                check(os.path.exists(os.path.join(folder, "kept.txt")), f"{name}: the folder is left as it was")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
