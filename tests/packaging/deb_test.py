"""The Debian package on this machine: installs it with apt-get, finds the
program on the PATH, validates the installed desktop entry and metainfo,
starts the installed program on a display of its own with a data home of
the test's own and closes it, then removes and purges the package and
checks that none of its files is left.

The installed program is the real build: its start page is the hosted
service, which may be out of reach (the page then fails to load; the
window and its exit status are what count here).

Usage: deb_test.py PACKAGE.deb APP_ID   (as root: it installs the package)
"""

import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Display, wait_until  # noqa: E402
from checks import check, outcome  # noqa: E402


def run(*command, **options):
    return subprocess.run(list(command), capture_output=True, text=True, **options)


def package_name(deb):
    return run("dpkg-deb", "--field", deb, "Package").stdout.strip()


def installed(package):
    status = run("dpkg-query", "-W", "-f=${db:Status-Status}", package)
    return status.returncode == 0 and status.stdout.strip() not in ("", "not-installed")


def apt(*arguments):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = run("apt-get", "-y", "-q", "--no-install-recommends", *arguments, env=env)
    if result.returncode != 0:
        print(result.stdout[-3000:], result.stderr[-3000:], sep="\n")
    return result.returncode == 0


class OpenWatch:
    """The names of the files opened in one folder from now on (inotify)."""

    IN_OPEN, IN_NONBLOCK = 0x20, 0o4000

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_NONBLOCK)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(), self.IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), f"inotify on {folder}")
        self.opened = set()

    def names(self):
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return self.opened
        offset = 0
        while offset < len(data):
            length = struct.unpack_from("iIII", data, offset)[3]
            self.opened.add(data[offset + 16:offset + 16 + length].rstrip(b"\0").decode())
            offset += 16 + length
        return self.opened

    def close(self):
        os.close(self.fd)


def start_and_close(app_id, work, dictionaries):
    """The installed program, found on the PATH, opened and closed by the user;
    the engine's spelling checker opens the package's Persian dictionary (once
    the first load is over, failed or not), not the system's."""
    watch = OpenWatch(dictionaries)
    display = Display()
    data_home = os.path.join(work, "data")
    env = dict(display.env, XDG_DATA_HOME=data_home, XDG_CACHE_HOME=os.path.join(work, "cache"),
               XDG_CONFIG_HOME=os.path.join(work, "config"))
    program = subprocess.Popen(["velmora-desktop"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        windows = wait_until(lambda: display.windows_of(program.pid) or program.poll() is not None,
                             timeout=60, what="the program's window")
        if not check(program.poll() is None, "the installed program opens a window"):
            return
        window = windows[0]
        check("Velmora" in display.window_name(window),
              f"its window is titled after the product ({display.window_name(window)!r})")
        profile = os.path.join(data_home, app_id, "webview-profile")
        try:
            wait_until(lambda: os.path.isdir(profile), timeout=20, what="the profile folder")
        except AssertionError:
            pass
        check(os.path.isdir(profile), "its browser profile lies in the test's data home")
        try:
            wait_until(lambda: watch.names() & {"fa.aff", "fa.dic"}, timeout=60, what="the dictionary opened")
        except AssertionError:
            pass
        check(watch.names() & {"fa.aff", "fa.dic"},
              f"the engine's checker opens the package's Persian dictionary in {dictionaries} ({watch.names()})")
        display.close(window)
        try:
            status = program.wait(30)
        except subprocess.TimeoutExpired:
            program.kill()
            status = "still running 30 s after the close"
        check(status == 0, f"closing the window ends it with status 0 (got {status})")
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()
        errors = program.stderr.read()
        if errors.strip():
            print("its standard error:\n" + errors[-2000:])
        display.stop()
        watch.close()


def check_persian_dictionary(package):
    """The Persian dictionary in the package's own data folder, where the
    program looks for it from /usr/bin, with its notice."""
    hunspell = f"/usr/share/{package}/spelling/hunspell"
    dictionary = os.path.join(hunspell, "fa.dic")
    check(os.path.isfile(dictionary) and os.path.getsize(dictionary) > 1_000_000,
          f"the Persian dictionary in {hunspell}")
    for tag in ("fa_IR.aff", "fa_IR.dic"):
        path = os.path.join(hunspell, tag)
        check(os.path.realpath(path) == os.path.join(hunspell, tag.replace("fa_IR", "fa")), f"{path} names fa's")
    with open(f"/usr/share/doc/{package}/copyright") as notice:
        text = notice.read()
    check(f"Files: usr/share/{package}/spelling/hunspell/*" in text and "License: Apache-2.0" in text
          and "dictionary-fa 2.0.0" in text, "its notice names its origin and licence")


def main():
    deb, app_id = sys.argv[1], sys.argv[2]
    if not os.path.isfile(deb):
        print(f"no package at {deb}: build it first (cmake --build build/default --target velmora_deb)")
        return 1
    if os.geteuid() != 0:
        print("installing a package needs root")
        return 1
    deb = os.path.abspath(deb)
    package = package_name(deb)
    if installed(package):
        print(f"{package} is installed from an earlier run: purging it first")
        apt("purge", package)

    # What of the package's paths the machine already has (shared folders).
    # A symbolic link's line ends in " -> target".
    contents = [line.split(None, 5)[5].split(" -> ")[0].removeprefix(".") for line in
                run("dpkg-deb", "--contents", deb).stdout.splitlines()]
    contents = [path.rstrip("/") or "/" for path in contents]
    existed_before = {path for path in contents if os.path.lexists(path)}

    recommends = run("dpkg-deb", "--field", deb, "Recommends").stdout
    check("hunspell-en-us" in recommends, f"it recommends the English spelling dictionary ({recommends.strip()!r})")
    depends = run("dpkg-deb", "--field", deb, "Depends").stdout
    check("libenchant-2-2" in depends, f"it depends on Enchant, whose Hunspell provider reads its dictionary ({depends.strip()!r})")
    check("geoclue-2.0" in recommends, f"it recommends GeoClue for the user's place ({recommends.strip()!r})")
    if not check(apt("install", deb) and installed(package), f"apt-get install {deb}"):
        return 1
    listed = [line for line in run("dpkg", "-L", package).stdout.splitlines() if line and line != "/."]
    check(sorted(listed) == sorted(contents), "dpkg -L lists exactly the package's contents")

    work = tempfile.mkdtemp(prefix="velmora-deb-test-")
    try:
        check(shutil.which("velmora-desktop") == "/usr/bin/velmora-desktop", "velmora-desktop is on the PATH")
        entry = f"/usr/share/applications/{app_id}.desktop"
        result = run("desktop-file-validate", entry)
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate {entry} {result.stdout.strip()}")
        metainfo = f"/usr/share/metainfo/{app_id}.metainfo.xml"
        result = run("appstreamcli", "validate", "--no-net", metainfo)
        check(result.returncode == 0, f"appstreamcli validate {metainfo}")
        # The package's own apt source is linked only when the package
        # carries the repository's keyring that it names.
        keyring = "/usr/share/keyrings/velmora-archive-keyring.gpg"
        link = f"/etc/apt/sources.list.d/{package}.sources"
        carries = f"{keyring}" in contents
        check(os.path.islink(link) == carries,
              f"its apt source is linked {'with' if carries else 'only with'} the repository's keyring "
              f"({'linked' if os.path.islink(link) else 'not linked'})")
        for size in ("16x16", "32x32", "48x48", "128x128", "256x256"):
            check(os.path.isfile(f"/usr/share/icons/hicolor/{size}/apps/{app_id}.png"), f"hicolor {size} icon")
        check_persian_dictionary(package)
        start_and_close(app_id, work, f"/usr/share/{package}/spelling/hunspell")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        check(apt("remove", package), f"apt-get remove {package}")
        check(not os.path.lexists(f"/etc/apt/sources.list.d/{package}.sources"), "after remove, no apt source is left")
        left = [path for path in listed if path not in existed_before and os.path.lexists(path)]
        check(not left, "after remove, nothing of the package is left" + (f": {left}" if left else ""))
        # Without configuration files the removal leaves nothing for apt to
        # purge; dpkg's purge is then a no-op that still must succeed.
        check(run("dpkg", "--purge", package).returncode == 0 and not installed(package),
              f"dpkg --purge {package}: not installed")
        left = [path for path in listed if path not in existed_before and os.path.lexists(path)]
        check(not left, "after purge, nothing of the package is left" + (f": {left}" if left else ""))

    return outcome()


if __name__ == "__main__":
    sys.exit(main())
