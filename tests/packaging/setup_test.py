"""The Windows setup program under Wine, one scenario per run, each in a
fresh Wine prefix of its own:

  present         runtime registered: silent install, files, shortcuts, the
                  installed-apps entry, no download; the installed program
                  runs with the stand-in engine and exits 0; a setup while it
                  runs fails with its own exit code and changes nothing
  absent          no runtime: the bootstrapper (signed by the test CA's
                  "Microsoft Corporation") comes from a local HTTP server and
                  receives exactly /silent /install; when it fails the setup
                  fails and installs nothing
  refused         a bootstrapper unsigned, signed by another, or changed after
                  signing is deleted unrun, the setup ends with 5 and installs
                  nothing; interactive, it says so in the system's language;
                  the signer check's own verdicts, Microsoft's real
                  WebView2Loader.dll included
  unreachable     no runtime and no server: the setup fails, nothing installed;
                  interactive, the setup speaks the system's language
  upgrade         an older build is replaced in place: one entry, new files
  uninstall       files, shortcuts and entry gone (a cut-off setup's .new,
                  .old and marker files too, and the folder), the web
                  profile kept
  uninstall-delete  the same with the web-data option: the profile gone too
  signed          a release signed with the test key: osslsigncode accepts the
                  program, the setup and the uninstaller it wrote; the unsigned
                  build's setup has no signature; Microsoft's loader keeps its own
  pictures        the Persian setup's welcome, components and finish pages,
                  screenshots kept in the test output, show the Velmora pictures;
                  installed over an English install, its shortcuts and entry
                  bear the Persian name alone, and an uninstall in English
                  removes them

Usage: setup_test.py SCENARIO   (paths come from the environment, see main)
"""

import glob
import http.server
import os
import shutil
import struct
import subprocess
import sys
import threading
import time

from checks import check, outcome

APP_ID = os.environ.get("VELMORA_APP_ID", "ir.corvane.velmora")
PRODUCT = os.environ.get("VELMORA_PRODUCT", "Velmora")
VERSION = os.environ.get("VELMORA_VERSION", "1.0.0")
PROGRAM = "velmora-desktop.exe"
UNINSTALL_KEY = rf"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{APP_ID}"
TOAST_IDENTITY_KEY = rf"HKCU\Software\Classes\AppUserModelId\{APP_ID}"
TOAST_ACTIVATOR_CLSID = os.environ.get("VELMORA_TOAST_ACTIVATOR_CLSID", "")
TOAST_ACTIVATOR_KEY = rf"HKCU\Software\Classes\CLSID\{TOAST_ACTIVATOR_CLSID}"
WEBVIEW2_CLIENT = r"Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
BOOTSTRAPPER_PATH = "/MicrosoftEdgeWebview2Setup.exe"
EXIT_PROGRAM_RUNNING, EXIT_DOWNLOAD_FAILED, EXIT_RUNTIME_FAILED = 3, 4, 5
MICROSOFT = "Microsoft Corporation"
# The signer check's exit codes (packaging/windows/signer_check.cpp).
SIGNER_OK, SIGNER_NOT_TRUSTED, SIGNER_OTHER, SIGNER_NOT_MICROSOFT_ROOT = 0, 3, 4, 6
TRUST_E_NOSIGNATURE, TRUST_E_BAD_DIGEST = "0x800B0100", "0x80096010"



def windows_path(unix_path):
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Prefix:
    """A fresh Wine prefix; its user's folders seen from Linux."""

    def __init__(self, folder):
        self.folder = folder
        self.env = dict(os.environ, WINEPREFIX=folder, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml=")
        for proxy in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
            self.env.pop(proxy, None)
        subprocess.run([os.environ["VELMORA_WINE_PREFIX_SCRIPT"], "create", folder], check=True)
        users = [u for u in glob.glob(os.path.join(folder, "drive_c", "users", "*"))
                 if os.path.basename(u) != "Public"]
        self.user = users[0]
        # Wine links the user's desktop to the Linux home: give the prefix a
        # desktop of its own so the shortcut lands inside it.
        desktop = os.path.join(self.user, "Desktop")
        if os.path.islink(desktop):
            os.unlink(desktop)
        os.makedirs(desktop, exist_ok=True)
        self.install_dir = os.path.join(self.user, "AppData", "Local", "Programs", PRODUCT)
        self.start_menu_link = os.path.join(self.user, "AppData", "Roaming", "Microsoft", "Windows",
                                            "Start Menu", "Programs", PRODUCT + ".lnk")
        self.desktop_link = os.path.join(desktop, PRODUCT + ".lnk")
        self.profile = os.path.join(self.user, "AppData", "Local", APP_ID, "webview-profile")

    def windows(self, unix_path):
        """The Windows path of a path inside the prefix's drive C:."""
        relative = os.path.relpath(unix_path, os.path.join(self.folder, "drive_c"))
        return "C:\\" + relative.replace("/", "\\")

    def wine(self, *command, env=None, timeout=120):
        result = subprocess.run(["wine", *command], env=dict(self.env, **(env or {})),
                                capture_output=True, text=True, errors="replace", timeout=timeout)
        return result

    def setup(self, setup_file, *arguments, env=None):
        return self.wine(setup_file, "/S", *arguments, env=env).returncode

    def reg_add(self, key, name, value):
        self.wine("reg", "add", key, "/v", name, "/d", value, "/f")

    def reg_values(self, key):
        """The values of one key ({} when it is absent)."""
        result = self.wine("reg", "query", key)
        values = {}
        if result.returncode != 0:
            return values
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) == 3 else ""
        return values

    def entries_named(self, name):
        """Installed-apps entries of the user with this display name."""
        result = self.wine("reg", "query", r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall", "/s")
        keys, current = [], None
        for line in result.stdout.splitlines():
            if line.startswith("HKEY_"):
                current = line.strip()
            elif current and line.split(None, 2)[:1] == ["DisplayName"] and line.split(None, 2)[2:] == [name]:
                keys.append(current)
        return keys

    def stop(self):
        subprocess.run([os.environ["VELMORA_WINE_PREFIX_SCRIPT"], "stop", self.folder])
        if not os.environ.get("VELMORA_KEEP_PREFIX"):
            shutil.rmtree(self.folder, ignore_errors=True)


class BootstrapperServer:
    """A local HTTP server serving the bootstrapper stand-in; counts requests."""

    def __init__(self, port, payload):
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                if self.path != BOOTSTRAPPER_PATH:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def read_shortcut(path):
    """Target path and icon location of a shell link (.lnk) file."""
    data = read(path)
    flags = struct.unpack_from("<I", data, 0x14)[0]
    icon_index = struct.unpack_from("<i", data, 0x38)[0]
    offset = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = None
    if flags & 0x2:  # HasLinkInfo
        size, header = struct.unpack_from("<II", data, offset)
        info_flags = struct.unpack_from("<I", data, offset + 8)[0]
        if info_flags & 0x1:  # VolumeIDAndLocalBasePath
            base = struct.unpack_from("<I", data, offset + 16)[0]
            end = data.index(b"\0", offset + base)
            target = data[offset + base:end].decode("mbcs" if os.name == "nt" else "latin-1")
            if header >= 0x24:
                unicode_base = struct.unpack_from("<I", data, offset + 28)[0]
                target = read_utf16z(data, offset + unicode_base)
        offset += size
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative_path"), (0x10, "working_dir"), (0x20, "arguments"),
                      (0x40, "icon_location")):
        if flags & bit:
            count = struct.unpack_from("<H", data, offset)[0]
            offset += 2
            strings[name] = data[offset:offset + 2 * count].decode("utf-16-le").rstrip("\0")
            offset += 2 * count
    return target, strings.get("icon_location"), icon_index


def read_utf16z(data, offset):
    end = offset
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[offset:end].decode("utf-16-le")


def display_name(prefix):
    """The installed-apps entry's DisplayName, read from an export of the key
    (UTF-16, which keeps a Persian name whole)."""
    exported = os.path.join(prefix.folder, "entry.reg")
    if prefix.wine("reg", "export", UNINSTALL_KEY, windows_path(exported), "/y").returncode != 0:
        return None
    with open(exported, "rb") as f:
        text = f.read().decode("utf-16")
    os.remove(exported)
    for line in text.splitlines():
        if line.startswith('"DisplayName"='):
            return line.split("=", 1)[1].strip().strip('"')
    return None


def shortcuts(prefix):
    """The program's shortcuts (Start menu and desktop), by file name."""
    folders = (os.path.dirname(prefix.start_menu_link), os.path.dirname(prefix.desktop_link))
    return sorted(name for folder in folders if os.path.isdir(folder)
                  for name in os.listdir(folder) if name.endswith(".lnk"))


def nothing_installed(prefix, what):
    left = [path for path in (prefix.install_dir, prefix.start_menu_link, prefix.desktop_link)
            if os.path.lexists(path)]
    check(not left, f"{what}: no file of the program, no shortcut" + (f" (left: {left})" if left else ""))
    check(not prefix.reg_values(UNINSTALL_KEY), f"{what}: no installed-apps entry")
    check(not prefix.reg_values(TOAST_IDENTITY_KEY), f"{what}: no notification identity")
    check(not prefix.reg_values(TOAST_ACTIVATOR_KEY + r"\LocalServer32"), f"{what}: no toast activator")


def check_installed(prefix, program, loader, version=VERSION):
    """The files, shortcuts and installed-apps entry of one install."""
    exe = os.path.join(prefix.install_dir, PROGRAM)
    check(os.path.isfile(exe) and read(exe) == read(program), f"{PROGRAM} is the build's program")
    dll = os.path.join(prefix.install_dir, "WebView2Loader.dll")
    check(os.path.isfile(dll) and read(dll) == read(loader), "WebView2Loader.dll is the build's loader")
    check(os.path.isfile(os.path.join(prefix.install_dir, "uninstall.exe")), "uninstall.exe is installed")
    exe_windows = prefix.windows(exe)
    for link, what in ((prefix.start_menu_link, "Start-menu"), (prefix.desktop_link, "desktop")):
        if not check(os.path.isfile(link), f"the {what} shortcut {os.path.basename(link)} exists"):
            continue
        target, icon, index = read_shortcut(link)
        check(target is not None and target.lower() == exe_windows.lower(),
              f"the {what} shortcut starts {target}")
        check(icon is not None and icon.lower() == exe_windows.lower() and index == 0,
              f"the {what} shortcut's icon is the program's first icon ({icon!r}, {index})")
    values = prefix.reg_values(UNINSTALL_KEY)
    install_windows = prefix.windows(prefix.install_dir)
    expected = {
        "DisplayName": PRODUCT,
        "DisplayVersion": version,
        "Publisher": os.environ.get("VELMORA_PUBLISHER", "Corvane"),
        "DisplayIcon": exe_windows + ",0",
        "InstallLocation": install_windows,
        "UninstallString": f'"{install_windows}\\uninstall.exe"',
        "QuietUninstallString": f'"{install_windows}\\uninstall.exe" /S',
        "NoModify": "0x1",
        "NoRepair": "0x1",
    }
    for name, value in expected.items():
        check(values.get(name, "").lower() == value.lower(), f"entry {name} = {values.get(name)!r}")
    # The identity the program's toasts are shown under: the app's name and
    # picture, the picture installed.
    identity = prefix.reg_values(TOAST_IDENTITY_KEY)
    icon = os.path.join(prefix.install_dir, "notification-icon.png")
    check(identity.get("DisplayName") == PRODUCT and identity.get("IconUri", "").lower() ==
          prefix.windows(icon).lower() and os.path.isfile(icon) and read(icon)[:8] == b"\x89PNG\r\n\x1a\n",
          f"the notification identity names {PRODUCT} with its picture ({identity})")
    # Its activator, which Windows starts for a click once the program ended.
    server = prefix.reg_values(TOAST_ACTIVATOR_KEY + r"\LocalServer32")
    check(TOAST_ACTIVATOR_CLSID != "" and identity.get("CustomActivator") == TOAST_ACTIVATOR_CLSID and
          server.get("", server.get("(Default)", "")).lower() == f'"{prefix.windows(exe)}"'.lower(),
          f"the notification identity's activator starts the program ({identity}, {server})")
    size_kb = sum(os.path.getsize(os.path.join(prefix.install_dir, f)) for f in os.listdir(prefix.install_dir)) // 1024
    estimated = int(values.get("EstimatedSize", "0"), 16)
    check(abs(estimated - size_kb) <= 4, f"entry EstimatedSize = {estimated} KiB (files: {size_kb} KiB)")


def run_installed_program(prefix, work, while_running=None):
    """Starts the installed program with the stand-in engine beside it, lets
    `while_running` act while it runs, and returns its exit status."""
    shutil.copyfile(os.environ["VELMORA_STANDIN_ENGINE"],
                    os.path.join(prefix.install_dir, os.environ["VELMORA_STANDIN_ENGINE_NAME"]))
    script, record = os.path.join(work, "steps.txt"), os.path.join(work, "engine-record.txt")
    with open(script, "w") as f:
        f.write("wait 4000\nclose\n")
    env = dict(prefix.env, VELMORA_STANDIN_SCRIPT=windows_path(script), VELMORA_STANDIN_RECORD=windows_path(record))
    program = subprocess.Popen(["wine", prefix.windows(os.path.join(prefix.install_dir, PROGRAM))], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and program.poll() is None:
        if os.path.exists(record) and "controller" in open(record, errors="replace").read():
            break
        time.sleep(0.2)
    started = check(program.poll() is None, "the installed program starts with the stand-in engine")
    if started and while_running:
        while_running()
    try:
        status = program.wait(60)
    except subprocess.TimeoutExpired:
        program.kill()
        status = "still running"
    errors = program.stderr.read()
    if status != 0 and errors.strip():
        print(errors[-2000:])
    return status


def scenario_present(prefix, work, env):
    prefix.reg_add(rf"HKLM\SOFTWARE\WOW6432Node\{WEBVIEW2_CLIENT}", "pv", "120.0.2210.91")
    server = BootstrapperServer(env["port"], read(env["bootstrapper"]))
    try:
        check(prefix.setup(env["setup"]) == 0, "silent setup with the runtime present exits 0")
    finally:
        server.stop()
    check(server.requests == [], f"no download attempted (requests: {server.requests})")
    check_installed(prefix, env["program"], env["loader"])

    def setup_while_running():
        before = read(os.path.join(prefix.install_dir, PROGRAM))
        status = prefix.setup(env["setup"])
        check(status == EXIT_PROGRAM_RUNNING,
              f"a silent setup while the program runs ends with {EXIT_PROGRAM_RUNNING} (got {status})")
        check(read(os.path.join(prefix.install_dir, PROGRAM)) == before, "and leaves the installed files alone")

    status = run_installed_program(prefix, work, setup_while_running)
    check(status == 0, f"the installed program exits 0 on close (got {status})")
    check(prefix.setup(env["setup"]) == 0, "once it is closed, the same setup again exits 0")
    check(len(prefix.entries_named(PRODUCT)) == 1, "one installed-apps entry")


def scenario_absent(prefix, work, env):
    record = os.path.join(work, "bootstrapper-record.txt")
    server = BootstrapperServer(env["port"], read(env["microsoft_bootstrapper"]))
    try:
        # The bootstrapper fails: the setup fails and installs nothing.
        status = prefix.setup(env["setup"], env={"VELMORA_BOOTSTRAPPER_RECORD": windows_path(record),
                                                 "VELMORA_BOOTSTRAPPER_EXIT": "1603"})
        check(status == EXIT_RUNTIME_FAILED, f"a failed runtime installation ends the setup with "
                                             f"{EXIT_RUNTIME_FAILED} (got {status})")
        nothing_installed(prefix, "after the failed runtime installation")
        if os.path.exists(record):
            os.remove(record)
        server.requests.clear()

        status = prefix.setup(env["setup"], env={"VELMORA_BOOTSTRAPPER_RECORD": windows_path(record)})
        check(status == 0, f"silent setup with the runtime absent exits 0 (got {status})")
    finally:
        server.stop()
    check(server.requests == [BOOTSTRAPPER_PATH], f"the bootstrapper was downloaded once ({server.requests})")
    received = open(record).read().splitlines() if os.path.exists(record) else None
    check(received == ["/silent", "/install"], f"the bootstrapper received exactly /silent /install ({received})")
    check_installed(prefix, env["program"], env["loader"])


def changed_after_signing(program):
    """The signed program with one byte of its signed content changed (a
    letter of a text the stub holds)."""
    text = "VELMORA_BOOTSTRAPPER_RECORD".encode("utf-16-le")
    at = program.index(text)
    return program[:at] + b"X" + program[at + 1:]


def signer_check(prefix, env, path, check_program="signer_check"):
    """The setup's signer check run on its own (the release's, or with
    check_program="test_signer_check" the test setups', which also takes the
    test CA as Microsoft's root): exit code, and the trust check's result,
    signer and root it reports."""
    result = prefix.wine(env[check_program], MICROSOFT, windows_path(path))
    return result.returncode, result.stdout.strip()


def downloads_left(prefix):
    return glob.glob(os.path.join(prefix.folder, "drive_c", "**", BOOTSTRAPPER_PATH.lstrip("/")), recursive=True)


def scenario_refused(prefix, work, env):
    # Whether Windows trusts the test CA is Windows' part: Wine's trust check
    # accepts a signature from any CA. What it does check (a missing
    # signature, a changed byte) and the signer's name are shown here.
    cases = (
        ("unsigned", read(env["bootstrapper"]), SIGNER_NOT_TRUSTED, TRUST_E_NOSIGNATURE),
        ("signed by another subject", read(env["publisher_bootstrapper"]), SIGNER_OTHER, 'signer "Corvane"'),
        ("changed by one byte after signing", changed_after_signing(read(env["microsoft_bootstrapper"])),
         SIGNER_NOT_TRUSTED, TRUST_E_BAD_DIGEST),
    )
    record = os.path.join(work, "bootstrapper-record.txt")
    for what, payload, code, report in cases:
        sample = os.path.join(work, "sample.exe")
        with open(sample, "wb") as f:
            f.write(payload)
        status, said = signer_check(prefix, env, sample)
        check(status == code and report in said, f"signer check, {what}: exit {status} ({said})")
        server = BootstrapperServer(env["port"], payload)
        try:
            status = prefix.setup(env["setup"], env={"VELMORA_BOOTSTRAPPER_RECORD": windows_path(record)})
        finally:
            server.stop()
        check(server.requests == [BOOTSTRAPPER_PATH], f"{what}: the bootstrapper was downloaded ({server.requests})")
        check(status == EXIT_RUNTIME_FAILED, f"{what}: the setup ends with {EXIT_RUNTIME_FAILED} (got {status})")
        check(not os.path.exists(record), f"{what}: the downloaded file did not run")
        check(not downloads_left(prefix), f"{what}: the downloaded file is deleted ({downloads_left(prefix)})")
        nothing_installed(prefix, what)

    # Interactive, the setup says why in the system's language (screenshots
    # of its message kept in the test output).
    if os.environ.get("DISPLAY") and shutil.which("xdotool") and shutil.which("import"):
        server = BootstrapperServer(env["port"], read(env["bootstrapper"]))
        try:
            for language, title in (("fa_IR.UTF-8", "نصب " + os.environ.get("VELMORA_PRODUCT_FA", "ولمورا")),
                                    ("en_US.UTF-8", PRODUCT + " Setup")):
                shot = os.path.join(env["output"], f"setup-refused-{language[:2]}.png")
                count = refusal_message(prefix, env["setup"], language, title, shot)
                check(count >= 2, f"with the system language {language} the setup shows its message "
                                  f"({count} windows titled {title!r}; {shot})")
        finally:
            server.stop()
        nothing_installed(prefix, "after the interactive refusals")

    # Microsoft's name from any other CA is not Microsoft: the release's check
    # wants one of Microsoft's own roots at the top of the chain.
    status, said = signer_check(prefix, env, env["microsoft_bootstrapper"])
    check(status == SIGNER_NOT_MICROSOFT_ROOT and "0x00000000" in said and f'"{MICROSOFT}"' in said,
          f"signer check refuses a file signed by the test CA as {MICROSOFT}: exit {status} ({said})")

    status, said = signer_check(prefix, env, env["microsoft_bootstrapper"], "test_signer_check")
    check(status == SIGNER_OK and "0x00000000" in said and f'"{MICROSOFT}"' in said,
          f"the test setups' signer check accepts the test CA's {MICROSOFT}: exit {status} ({said})")
    # Microsoft's own file: Wine's trust check and the signer's name pass.
    # Its root policy cannot: Wine's crypt32 knows three of Microsoft's older
    # root keys and its store holds the host's CA bundle, which lacks
    # Microsoft's code-signing roots (Windows' part, not shown here).
    if read(env["loader"])[:2] == b"MZ":
        status, said = signer_check(prefix, env, env["loader"])
        check(status in (SIGNER_OK, SIGNER_NOT_MICROSOFT_ROOT) and "0x00000000" in said
              and f'"{MICROSOFT}"' in said,
              f"Microsoft's own WebView2Loader.dll passes the trust check and the name: exit {status} ({said})")


def refusal_message(prefix, setup, language, title, shot):
    """Runs the setup interactively to its download, screenshots the message
    it then shows, and returns how many windows bear its title (the page and
    the message box)."""
    os.makedirs(os.path.dirname(shot), exist_ok=True)
    process = subprocess.Popen(["wine", setup], env=dict(prefix.env, LANG=language, LC_ALL=language),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    count = 0
    try:
        window = wait_for_window(title)
        if window is None:
            return 0
        for _ in ("welcome", "components"):
            time.sleep(1)
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Return"], capture_output=True)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and count < 2:
            time.sleep(1)
            count = len(windows_titled(title))
        time.sleep(1)
        subprocess.run(["import", "-window", "root", shot], check=True)
    finally:
        subprocess.run(["wineserver", "-k"], env=prefix.env)
        process.wait()
    return count


def scenario_unreachable(prefix, work, env):
    # Both mean "absent": an empty version and 0.0.0.0.
    prefix.reg_add(rf"HKCU\Software\{WEBVIEW2_CLIENT}", "pv", "")
    prefix.reg_add(rf"HKLM\SOFTWARE\WOW6432Node\{WEBVIEW2_CLIENT}", "pv", "0.0.0.0")
    status = prefix.setup(env["setup"])
    check(status == EXIT_DOWNLOAD_FAILED, f"with the server unreachable the setup ends with "
                                          f"{EXIT_DOWNLOAD_FAILED} (got {status})")
    nothing_installed(prefix, "after the failed download")
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool"):
        print("skip the setup's language: it needs a display and xdotool")
        return
    for language, title in (("fa_IR.UTF-8", "نصب " + os.environ.get("VELMORA_PRODUCT_FA", "ولمورا")),
                            ("en_US.UTF-8", PRODUCT + " Setup")):
        titles = setup_window_titles(prefix, env["setup"], language, title)
        check(title in titles, f"with the system language {language} the setup's window is {title!r} ({titles})")


def setup_window_titles(prefix, setup, language, expected):
    """The titles of the windows on the display once the interactive setup's
    is `expected` (or a minute has passed); then ends the setup."""
    setup_process = subprocess.Popen(["wine", setup], env=dict(prefix.env, LANG=language, LC_ALL=language),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    titles = []
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and expected not in titles:
        time.sleep(0.5)
        windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                 capture_output=True, text=True).stdout.split()
        titles = [subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
                  for w in windows]
        titles = [t for t in titles if t]
    subprocess.run(["wineserver", "-k"], env=prefix.env)
    setup_process.wait()
    return titles


def scenario_upgrade(prefix, work, env):
    prefix.reg_add(rf"HKCU\Software\{WEBVIEW2_CLIENT}", "pv", "120.0.2210.91")
    status = prefix.setup(env["old_setup"])
    check(status == 0, f"the older build installs (exit {status})")
    check(prefix.reg_values(UNINSTALL_KEY).get("DisplayVersion") == "0.9.0", "its entry says 0.9.0")
    check(read(os.path.join(prefix.install_dir, PROGRAM)) == read(env["old_program"]), "its program is installed")
    check(prefix.setup(env["setup"]) == 0, "the new build installs over it")
    check_installed(prefix, env["program"], env["loader"])
    entries = prefix.entries_named(PRODUCT)
    check(entries == [rf"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\{APP_ID}"],
          f"exactly one installed-apps entry ({entries})")


def uninstall(prefix, *options, env=None):
    """Runs the entry's quiet uninstall command as Windows would, and waits
    for the uninstaller (which continues from a copy of itself) to finish."""
    command = prefix.reg_values(UNINSTALL_KEY).get("QuietUninstallString", "")
    exe, _, arguments = command.partition('" ')
    prefix.wine(exe.strip('"'), *arguments.split(), *options, env=env)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and (os.path.exists(prefix.install_dir) or prefix.reg_values(UNINSTALL_KEY)):
        time.sleep(0.5)
    time.sleep(1)


def install_with_profile(prefix, env):
    prefix.reg_add(rf"HKLM\SOFTWARE\{WEBVIEW2_CLIENT}", "pv", "120.0.2210.91")
    check(prefix.setup(env["setup"]) == 0, "silent setup (runtime registered in the native view) exits 0")
    os.makedirs(prefix.profile, exist_ok=True)
    with open(os.path.join(prefix.profile, "Cookies"), "w") as f:
        f.write("a signed-in user's cookies\n")


def scenario_uninstall(prefix, work, env):
    install_with_profile(prefix, env)
    # What a setup cut off or a loaded file leaves behind goes too: new copies
    # not moved into place, earlier ones moved aside, an unfinished set's marker.
    for leftover in (PROGRAM + ".new", "WebView2Loader.dll.old", PROGRAM + ".1.old", "install-set.pending"):
        with open(os.path.join(prefix.install_dir, leftover), "w") as f:
            f.write("left behind\n")
    uninstall(prefix)
    nothing_installed(prefix, "after the silent uninstall")
    check(os.path.isfile(os.path.join(prefix.profile, "Cookies")), "the web profile is kept")


def scenario_uninstall_delete(prefix, work, env):
    install_with_profile(prefix, env)
    uninstall(prefix, "/DELETEPROFILE")
    nothing_installed(prefix, "after the uninstall with the web-data option")
    check(not os.path.exists(prefix.profile), "the web profile is deleted")
    check(not os.path.exists(os.path.dirname(prefix.profile)), "and its empty app folder")


def osslsigncode(*arguments):
    return subprocess.run([os.environ["VELMORA_OSSLSIGNCODE"], *arguments], capture_output=True, text=True,
                          errors="replace")


def signer_subjects(path):
    """The subjects of the certificates in a file's Authenticode signature
    ([] when it has none), read whatever the chain's trust."""
    with_pem = os.path.abspath(path) + ".signature.pem"
    result = osslsigncode("extract-signature", "-pem", "-in", path, "-out", with_pem)
    if result.returncode != 0:
        return []
    certificates = subprocess.run(["openssl", "pkcs7", "-print_certs", "-noout", "-in", with_pem],
                                  capture_output=True, text=True)
    os.remove(with_pem)
    return [line.split("=", 1)[1].strip() for line in certificates.stdout.splitlines() if line.startswith("subject")]


def scenario_signed(prefix, work, env):
    prefix.reg_add(rf"HKCU\Software\{WEBVIEW2_CLIENT}", "pv", "120.0.2210.91")
    check(prefix.setup(env["signed_setup"]) == 0, "the signed release's setup installs")
    installed = {name: os.path.join(prefix.install_dir, name) for name in (PROGRAM, "uninstall.exe")}
    signed = (("the signed program", env["signed_program"]), ("the signed setup", env["signed_setup"]),
              ("the uninstaller that setup wrote", installed["uninstall.exe"]),
              ("the installed program", installed[PROGRAM]))
    for what, path in signed:
        result = osslsigncode("verify", "-CAfile", env["test_ca"], "-in", path)
        check(result.returncode == 0, f"osslsigncode verify -CAfile <test CA> accepts {what}")
        if result.returncode != 0:
            print(result.stdout[-1500:], result.stderr[-1500:])
        subjects = signer_subjects(path)
        check(any("CN = Corvane" in s for s in subjects), f"{what} is signed by the publisher ({subjects})")
    check(signer_subjects(env["setup"]) == [], "the setup built without a key is unsigned")
    if read(env["loader"])[:2] == b"MZ":
        subjects = signer_subjects(env["loader"])
        check(any(f"CN = {MICROSOFT}" in s for s in subjects) and not any("Corvane" in s for s in subjects),
              f"WebView2Loader.dll keeps Microsoft's own signature ({subjects})")
        installed_loader = os.path.join(prefix.install_dir, "WebView2Loader.dll")
        check(read(installed_loader) == read(env["loader"]), "and is installed unchanged")


def dark_pixels(screenshot):
    """How many pixels of a PNG have the pictures' background, #080808."""
    histogram = subprocess.run(["convert", screenshot, "-depth", "8", "-format", "%c", "histogram:info:-"],
                               capture_output=True, text=True, check=True).stdout
    return sum(int(line.split(":")[0]) for line in histogram.splitlines() if "#080808" in line.upper())


def persian_locale(work):
    """The environment of a Persian Windows for Wine: the fa_IR.UTF-8 locale,
    compiled into `work` (LOCPATH) when the machine has not generated it.
    Without it Wine takes file names as ASCII and cannot write a Persian
    one (a shortcut named in Persian)."""
    env = {"LANG": "fa_IR.UTF-8", "LC_ALL": "fa_IR.UTF-8"}
    if "fa_IR.utf8" not in subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout:
        locales = os.path.join(work, "locales")
        os.makedirs(locales, exist_ok=True)
        made = subprocess.run(["localedef", "-i", "fa_IR", "-f", "UTF-8", os.path.join(locales, "fa_IR.UTF-8")],
                              capture_output=True, text=True)
        check(made.returncode == 0, f"the fa_IR.UTF-8 locale is made for Wine {made.stderr.strip()[-300:]}")
        env["LOCPATH"] = locales
    return env


# English, with file names in UTF-8 (which the C locale does not give Wine).
ENGLISH = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def scenario_pictures(prefix, work, env):
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool") or not shutil.which("import"):
        print("skip the setup's pictures: they need a display, xdotool and imagemagick")
        return
    prefix.reg_add(rf"HKCU\Software\{WEBVIEW2_CLIENT}", "pv", "120.0.2210.91")
    # First an English install, which the Persian one then replaces.
    check(prefix.setup(env["setup"], env=ENGLISH) == 0, "the silent setup in English installs")
    check(shortcuts(prefix) == [PRODUCT + ".lnk"] * 2, f"with English shortcuts ({shortcuts(prefix)})")
    output = env["output"]
    os.makedirs(output, exist_ok=True)
    title = "نصب " + os.environ.get("VELMORA_PRODUCT_FA", "ولمورا")
    setup_process = subprocess.Popen(["wine", env["setup"]], env=dict(prefix.env, **persian_locale(work)),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    side_picture = 164 * 314 * 8 // 10   # most of the side picture is the dark background
    header = 150 * 57 // 2
    try:
        window = wait_for_window(title)
        if not check(window is not None, f"the Persian setup's window {title!r} opens"):
            return
        pages = (("welcome", lambda n: n >= side_picture, side_picture),
                 ("components", lambda n: header <= n < side_picture, header),
                 ("finish", lambda n: n >= side_picture, side_picture))
        for number, (page, shows, least) in enumerate(pages):
            if number > 0:
                subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Return"], capture_output=True)
            shot = os.path.join(output, f"setup-{page}-fa.png")
            count = screenshot_until(shot, shows)
            check(shows(count), f"the {page} page shows the Velmora picture ({count} pixels of #080808, "
                                f"at least {least}; {shot})")
    finally:
        # At the finish page everything is installed; the setup is left
        # there rather than let it start the program.
        subprocess.run(["wineserver", "-k"], env=prefix.env)
        setup_process.wait()
    product_fa = os.environ.get("VELMORA_PRODUCT_FA", "ولمورا")
    check(shortcuts(prefix) == [product_fa + ".lnk"] * 2,
          f"the Persian install's shortcuts bear the Persian name alone ({shortcuts(prefix)})")
    check(display_name(prefix) == product_fa, f"its installed-apps entry is {display_name(prefix)!r}")
    uninstall(prefix, env=ENGLISH)
    nothing_installed(prefix, "after an uninstall in English of the Persian install")
    check(shortcuts(prefix) == [], f"no shortcut of either language left ({shortcuts(prefix)})")


def windows_titled(title):
    """The visible windows whose title is `title`."""
    return [window for window in subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                                capture_output=True, text=True).stdout.split()
            if subprocess.run(["xdotool", "getwindowname", window],
                              capture_output=True, text=True).stdout.strip() == title]


def wait_for_window(title):
    """The id of the visible window titled `title` (None after a minute)."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        found = windows_titled(title)
        if found:
            return found[0]
        time.sleep(0.5)
    return None


def screenshot_until(shot, shows):
    """Screenshots of the display until `shows` holds for the dark pixel
    count (or 60 s have passed); returns the last count, the last shot kept."""
    deadline = time.monotonic() + 60
    count = 0
    while time.monotonic() < deadline:
        time.sleep(1)
        subprocess.run(["import", "-window", "root", shot], check=True)
        count = dark_pixels(shot)
        if shows(count):
            break
    return count


SCENARIOS = {
    "present": scenario_present,
    "absent": scenario_absent,
    "refused": scenario_refused,
    "unreachable": scenario_unreachable,
    "upgrade": scenario_upgrade,
    "uninstall": scenario_uninstall,
    "uninstall-delete": scenario_uninstall_delete,
    "signed": scenario_signed,
    "pictures": scenario_pictures,
}


def main():
    name = sys.argv[1]
    env = {
        "setup": os.environ["VELMORA_TEST_SETUP"],
        "old_setup": os.environ["VELMORA_OLD_SETUP"],
        "old_program": os.environ["VELMORA_OLD_PROGRAM"],
        "program": os.environ["VELMORA_PROGRAM"],
        "loader": os.environ["VELMORA_LOADER"],
        "bootstrapper": os.environ["VELMORA_BOOTSTRAPPER_STUB"],
        "port": int(os.environ["VELMORA_BOOTSTRAPPER_PORT"]),
        "microsoft_bootstrapper": os.environ["VELMORA_MICROSOFT_BOOTSTRAPPER"],
        "publisher_bootstrapper": os.environ["VELMORA_PUBLISHER_BOOTSTRAPPER"],
        "signer_check": os.environ["VELMORA_SIGNER_CHECK"],
        "test_signer_check": os.environ["VELMORA_TEST_SIGNER_CHECK"],
        "test_ca": os.environ["VELMORA_TEST_CA"],
        "signed_setup": os.environ["VELMORA_SIGNED_SETUP"],
        "signed_program": os.environ["VELMORA_SIGNED_PROGRAM"],
        "output": os.environ["VELMORA_TEST_OUTPUT"],
    }
    for key in ("setup", "old_setup", "program", "loader", "bootstrapper", "microsoft_bootstrapper",
                "publisher_bootstrapper", "signer_check", "test_signer_check", "test_ca", "signed_setup", "signed_program"):
        if not os.path.isfile(env[key]):
            print(f"missing {env[key]}: build the setup targets first")
            return 1
    work = os.path.abspath(f"work-{name}")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prefix = Prefix(os.path.abspath(f"prefix-{name}"))
    try:
        SCENARIOS[name](prefix, work, env)
    finally:
        prefix.stop()
    return outcome()


if __name__ == "__main__":
    sys.exit(main())
