"""The apt repository as a user's machine meets it: scripts/apt-repository.sh
lays out the built package and a copy of it one version higher, signed with
a throwaway key; served over HTTP on 127.0.0.1, apt-get installs the older
version from it and `apt-get upgrade` brings the newer. Then the same source
serves a still newer version signed by another key, and then signed by the
publisher's key but past its Valid-Until (an old index replayed): apt fails
the update for each (keeping the genuine lists it had, or with none on first
contact) and installs nothing.

Then the package as a build given the repository's keyring makes it (the
keyring and the address put in, as VELMORA_APT_KEYRING and VELMORA_APT_URL
do): on a machine set up by hand as the README says (the key in
/etc/apt/keyrings, a one-line velmora.list), installing it leaves one entry
for the repository, the package's own, whose keyring the package installs;
`apt update` reads the repository through it, an upgrade brings a keyring
with the successor key, and the repository signed by that key is then read
and upgraded from; removing the package takes the entry away. A signing key
that expires within the index's validity and its margin is refused.

apt-get runs with package lists and cache of the test's own (its -o
options), and with a sources list of its own or, for the package's own
entry, with /etc/apt as a copy in a private mount namespace (the machine's
sources left out), so the machine's apt configuration is never read for
sources nor changed; the package is purged at the end.

Usage: apt_repository_test.py PACKAGE.deb APT_REPOSITORY_SCRIPT   (as root)
"""

import calendar
import hashlib
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from checks import check, outcome


def run(*command, **options):
    return subprocess.run(list(command), capture_output=True, text=True, **options)


def field(deb, name):
    return run("dpkg-deb", "--field", deb, name).stdout.strip()


def installed_version(package):
    status = run("dpkg-query", "-W", "-f=${db:Status-Status} ${Version}", package)
    state, _, version = status.stdout.strip().partition(" ")
    return version if status.returncode == 0 and state == "installed" else None


def higher_version(version):
    """The version with its last number one higher (1.0.0 -> 1.0.1)."""
    return re.sub(r"(\d+)(?!.*\d)", lambda number: str(int(number.group(1)) + 1), version, count=1)


KEYRING = "/usr/share/keyrings/velmora-archive-keyring.gpg"
INSIDE = "VELMORA_APT_TEST_INSIDE"


def own_entry(package):
    """Where the package ships its apt source, and where postinst links it."""
    return f"/usr/share/{package}/{package}.sources", f"/etc/apt/sources.list.d/{package}.sources"


def repackaged(deb, version, folder, keyrings=(), url=None):
    """The package with its control Version changed and, given keyrings and
    an address, as a build with VELMORA_APT_KEYRING (these keyrings in one)
    and VELMORA_APT_URL makes it."""
    tree = os.path.join(folder, f"tree-{version}")
    subprocess.run(["dpkg-deb", "--raw-extract", deb, tree], check=True)
    control = os.path.join(tree, "DEBIAN", "control")
    text = open(control).read()
    with open(control, "w") as out:
        out.write(re.sub(r"^Version: .*$", f"Version: {version}", text, count=1, flags=re.M))
    if keyrings:
        os.makedirs(os.path.join(tree, KEYRING[1:].rsplit("/", 1)[0]), exist_ok=True)
        with open(os.path.join(tree, KEYRING[1:]), "wb") as out:
            for keyring in keyrings:
                out.write(open(keyring, "rb").read())
        entry = os.path.join(tree, own_entry(field(deb, "Package"))[0][1:])
        text = open(entry).read()
        with open(entry, "w") as out:
            out.write(re.sub(r"^URIs: .*$", f"URIs: {url}/", text, count=1, flags=re.M))
    suffix = "-keyed" if keyrings else ""
    output = os.path.join(folder, f"{field(deb, 'Package')}_{version}{suffix}_{field(deb, 'Architecture')}.deb")
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", tree, output],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(tree)
    return output


def make_key(home, name, expires="never"):
    """A throwaway signing key in its own GnuPG home; returns its fingerprint."""
    os.makedirs(home, mode=0o700)
    gpg = ["gpg", "--homedir", home, "--batch", "--quiet"]
    subprocess.run(gpg + ["--passphrase", "", "--quick-gen-key", f"{name} <archive@test.invalid>",
                          "ed25519", "sign", expires], check=True, capture_output=True)
    listing = run(*gpg, "--with-colons", "--list-secret-keys").stdout
    return next(line.split(":")[9] for line in listing.splitlines() if line.startswith("fpr:"))


RELEASE_DATE = "%a, %d %b %Y %H:%M:%S +0000"


def release_times(release):
    """The Date and Valid-Until of a Release file, in seconds since the epoch."""
    fields = {name: value.strip() for name, _, value in
              (line.partition(":") for line in open(release).read().splitlines() if line[:1].isalpha())}
    return tuple(calendar.timegm(time.strptime(fields[name], RELEASE_DATE)) if name in fields else None
                 for name in ("Date", "Valid-Until"))


def expire(folder, home, key):
    """Moves the repository's Date and Valid-Until a month back, as an index
    captured then and replayed now would carry them, and signs it again with
    the same key."""
    release = os.path.join(folder, "Release")
    now = time.time()
    stamps = {"Date": now - 30 * 86400, "Valid-Until": now - 16 * 86400}
    text = open(release).read()
    for name, stamp in stamps.items():
        text = re.sub(rf"^{name}: .*$", f"{name}: {time.strftime(RELEASE_DATE, time.gmtime(stamp))}", text,
                      count=1, flags=re.M)
    with open(release, "w") as out:
        out.write(text)
    gpg = ["gpg", "--homedir", home, "--batch", "--quiet", "--yes", "--local-user", key, "--digest-algo", "SHA512"]
    subprocess.run(gpg + ["--clearsign", "--output", os.path.join(folder, "InRelease"), release], check=True)
    subprocess.run(gpg + ["--armor", "--detach-sign", "--output", os.path.join(folder, "Release.gpg"), release],
                   check=True)


def stop_agent(home):
    run("gpgconf", "--homedir", home, "--kill", "gpg-agent")


class Server:
    """Serves one folder over HTTP on 127.0.0.1; `folder` may be switched."""

    def __init__(self, folder):
        self.folder = folder
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                self.directory = server.folder
                return super().translate_path(path)

            def log_message(self, *arguments):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class PrivateApt:
    """apt-get and apt-cache with the test's own sources, lists and cache;
    with no source given, the sources of /etc/apt (the namespace's copy)."""

    def __init__(self, work, source=None):
        for folder in ("sources.list.d", "lists/partial", "cache/archives/partial", "preferences.d"):
            os.makedirs(os.path.join(work, folder), exist_ok=True)
        sources = os.path.join(work, "sources.list")
        with open(sources, "w") as out:
            out.write((source or "") + "\n")
        os.chmod(work, 0o755)
        self.options = []
        if source is not None:
            self.options += ["-o", f"Dir::Etc::SourceList={sources}",
                             "-o", f"Dir::Etc::SourceParts={os.path.join(work, 'sources.list.d')}"]
        for name, value in (("Dir::Etc::Preferences", "/dev/null"),
                            ("Dir::Etc::PreferencesParts", os.path.join(work, "preferences.d")),
                            ("Dir::State::Lists", os.path.join(work, "lists")),
                            ("Dir::State::extended_states", os.path.join(work, "extended_states")),
                            ("Dir::Cache", os.path.join(work, "cache")),
                            # apt's defaults, as on a user's machine; a build
                            # machine may turn them off for snapshot mirrors
                            # (Check-Date false turns off Valid-Until too).
                            ("Acquire::Check-Date", "true"),
                            ("Acquire::Check-Valid-Until", "true"),
                            ("DPkg::Lock::Timeout", "300"),
                            ("Acquire::Retries", "0")):
            self.options += ["-o", f"{name}={value}"]

    def get(self, *arguments):
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        return run("apt-get", *self.options, "-y", "-q", "--no-install-recommends", *arguments, env=env)

    def versions(self, package):
        """The versions apt knows of the package, from the lists it accepted."""
        result = run("apt-cache", *self.options, "madison", package)
        return [line.split("|")[1].strip() for line in result.stdout.splitlines() if "|" in line]


def changes(result):
    """The packages a simulated apt-get run would install or upgrade."""
    return [line.split()[1] for line in result.stdout.splitlines() if line.startswith("Inst ")]


def machine_apt_state():
    """What of the machine's own apt configuration the test must leave alone."""
    digest = hashlib.sha256()
    for top in ("/etc/apt",):
        for folder, folders, files in sorted(os.walk(top)):
            folders.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                digest.update(path.encode())
                if os.path.isfile(path):
                    digest.update(open(path, "rb").read())
    return digest.hexdigest()


def main():
    deb, script = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if os.environ.get(INSIDE):
        return main_inside(deb, script)
    if not os.path.isfile(deb):
        print(f"no package at {deb}: build it first (cmake --build build/default --target velmora_deb)")
        return 1
    if os.geteuid() != 0:
        print("installing a package needs root")
        return 1
    # /etc/apt as the test's copy, without the machine's sources, seen only
    # inside a private mount namespace: the package's scripts write there.
    apt_state = machine_apt_state()
    outer = tempfile.mkdtemp(prefix="velmora-apt-etc-")
    try:
        etc_apt = os.path.join(outer, "apt")
        shutil.copytree("/etc/apt", etc_apt, symlinks=True)
        with open(os.path.join(etc_apt, "sources.list"), "w"):
            pass
        shutil.rmtree(os.path.join(etc_apt, "sources.list.d"))
        os.makedirs(os.path.join(etc_apt, "sources.list.d"))
        os.makedirs(os.path.join(etc_apt, "keyrings"), mode=0o755, exist_ok=True)
        script_text = 'mount --bind "$0" /etc/apt && exec "$1" "$2" "$3" "$4"'
        status = subprocess.run(["unshare", "-m", "--propagation", "private", "--", "/bin/sh", "-c", script_text,
                                 etc_apt, sys.executable, os.path.abspath(__file__), deb, script],
                                env=dict(os.environ, **{INSIDE: "1"})).returncode
    finally:
        shutil.rmtree(outer, ignore_errors=True)
    check(machine_apt_state() == apt_state, "the machine's /etc/apt is unchanged")
    return outcome() or status


def main_inside(deb, script):
    package, version = field(deb, "Package"), field(deb, "Version")
    newer, newest = higher_version(version), higher_version(higher_version(version))
    if not check(run("dpkg", "--compare-versions", newer, "gt", version).returncode == 0,
                 f"{newer} is a higher version than {version}"):
        return outcome()
    if installed_version(package):
        print(f"{package} is installed from an earlier run: purging it first")
        run("dpkg", "--purge", package)
    contents = [line.split(None, 5)[5].removeprefix(".").rstrip("/") or "/"
                for line in run("dpkg-deb", "--contents", deb).stdout.splitlines()]
    check(not [path for path in contents if path.startswith(("/etc/apt", "/etc/cron"))],
          "the package ships no file in /etc/apt or a scheduled job (its source is linked by postinst)")
    existed_before = {path for path in contents if os.path.lexists(path)}
    entry, link = own_entry(package)
    check(entry in contents, f"the package ships its own apt source {entry}")

    work = tempfile.mkdtemp(prefix="velmora-apt-test-")
    # apt downloads as its own user, which must reach the lists folder inside.
    os.chmod(work, 0o711)
    homes = [os.path.join(work, "gnupg-publisher"), os.path.join(work, "gnupg-other"),
             os.path.join(work, "gnupg-successor"), os.path.join(work, "gnupg-short")]
    server = None
    try:
        publisher = make_key(homes[0], "Velmora test archive")
        other = make_key(homes[1], "Another archive")
        secret_file = os.path.join(work, "publisher-secret.asc")
        with open(os.open(secret_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as out:
            out.write(subprocess.run(["gpg", "--homedir", homes[0], "--batch", "--armor",
                                      "--export-secret-keys", publisher], check=True,
                                     capture_output=True).stdout)
        newer_deb = repackaged(deb, newer, work)
        newest_deb = repackaged(deb, newest, work)

        # The publisher's repository, signed from an armored secret key file.
        repository = os.path.join(work, "repository")
        result = run(script, repository, deb, newer_deb,
                     env=dict(os.environ, VELMORA_APT_SIGNING_KEY=secret_file))
        print(result.stdout + result.stderr, end="")
        if not check(result.returncode == 0, f"{os.path.basename(script)} lays out {version} and {newer}"):
            return outcome()
        files = sorted(os.listdir(repository))
        keyring = os.path.join(repository, "velmora-archive-keyring.gpg")
        check({"Packages", "Packages.gz", "Release", "InRelease", "Release.gpg",
               os.path.basename(keyring)} <= set(files), f"the repository holds {files}")
        check(publisher in result.stdout, "it names the publisher's key as the signer")
        shown = run("gpg", "--homedir", work, "--batch", "--show-keys", "--with-colons", keyring).stdout
        check([line.split(":")[9] for line in shown.splitlines() if line.startswith("fpr:")][:1] == [publisher],
              "the keyring beside it holds the publisher's public key")
        date, valid_until = release_times(os.path.join(repository, "Release"))
        check(date and valid_until and valid_until - date == 14 * 86400 and abs(date - time.time()) < 600,
              f"Release is dated now and valid for 14 days (Date {date}, Valid-Until {valid_until})")
        check("PRIVATE KEY" not in result.stdout + result.stderr and
              not run("gpg", "--homedir", work, "--batch", "--list-packets", keyring).stdout.count(":secret key packet:"),
              "no secret key material in its output or keyring")

        server = Server(repository)
        apt = PrivateApt(os.path.join(work, "apt"),
                         f"deb [signed-by={keyring}] {server.url}/ ./")
        result = apt.get("update")
        warnings = [line for line in (result.stdout + result.stderr).splitlines() if line.startswith(("W:", "E:"))]
        if not check(result.returncode == 0 and not warnings, f"apt-get update accepts the repository {warnings}"):
            print(result.stdout[-2000:], result.stderr[-2000:])
            return outcome()
        check(sorted(apt.versions(package)) == sorted([version, newer]),
              f"apt knows {version} and {newer} ({apt.versions(package)})")

        # Nothing but the package itself may come in: its dependencies are the
        # build's, already on this machine.
        plan = changes(apt.get("install", "--simulate", f"{package}={version}"))
        if not check(plan == [package], f"installing {package} {version} installs it alone ({plan})"):
            return outcome()
        result = apt.get("install", f"{package}={version}")
        if not check(result.returncode == 0 and installed_version(package) == version,
                     f"apt-get install {package}={version} (installed: {installed_version(package)})"):
            print(result.stdout[-2000:], result.stderr[-2000:])
            return outcome()
        plan = changes(apt.get("upgrade", "--simulate"))
        if not check(plan == [package], f"apt-get upgrade would upgrade {package} alone ({plan})"):
            return outcome()
        result = apt.get("upgrade")
        check(result.returncode == 0 and installed_version(package) == newer,
              f"apt-get upgrade brings {newer} (installed: {installed_version(package)})")
        check(os.path.isfile("/usr/bin/velmora-desktop"), "the upgraded program is in place")

        # The same source, now serving a newer version signed by another key
        # (in the caller's GnuPG home this time), or signed by the publisher
        # but past its validity: apt must refuse each, both where it had the
        # genuine lists before and on first contact.
        forged = os.path.join(work, "forged")
        result = run(script, forged, deb, newer_deb, newest_deb,
                     env=dict(os.environ, VELMORA_APT_SIGNING_KEY=other, GNUPGHOME=homes[1],
                              VELMORA_APT_VALID_DAYS="3"))
        print(result.stdout + result.stderr, end="")
        check(result.returncode == 0 and other in result.stdout,
              f"{os.path.basename(script)} signs with a key from the GnuPG home")
        date, valid_until = release_times(os.path.join(forged, "Release"))
        check(date and valid_until == date + 3 * 86400, "VELMORA_APT_VALID_DAYS=3 makes Release valid for 3 days")
        result = run(script, os.path.join(work, "invalid-days"), deb,
                     env=dict(os.environ, VELMORA_APT_VALID_DAYS="0"))
        check(result.returncode != 0 and "VELMORA_APT_VALID_DAYS" in result.stderr,
              f"VELMORA_APT_VALID_DAYS=0 is refused ({result.stderr.strip()})")
        expired = os.path.join(work, "expired")
        result = run(script, expired, deb, newer_deb, newest_deb,
                     env=dict(os.environ, VELMORA_APT_SIGNING_KEY=secret_file))
        check(result.returncode == 0, f"{os.path.basename(script)} lays out the repository to replay")
        expire(expired, homes[0], publisher)
        check(run("gpgv", "--keyring", keyring, os.path.join(expired, "InRelease")).returncode == 0,
              "the replayed repository's signature is the publisher's own")

        for folder, refusal, expected in (
                (forged, "signed by another key",
                 {"later": [f"NO_PUBKEY {other[-16:]}", "The repository is not updated"],
                  "first": [f"NO_PUBKEY {other[-16:]}", "is not signed"]}),
                (expired, "past its Valid-Until", {"later": ["is expired"], "first": ["is expired"]})):
            server.folder = folder
            first_contact = PrivateApt(os.path.join(work, f"apt-first-contact-{os.path.basename(folder)}"),
                                       f"deb [signed-by={keyring}] {server.url}/ ./")
            for name, client, said in (("with the genuine lists from before", apt, expected["later"]),
                                       ("on first contact", first_contact, expected["first"])):
                name = f"{refusal}, {name}"
                # Where apt had good lists it keeps them (another key is only
                # a warning there); on first contact it has none and fails.
                result = client.get("update")
                output = result.stdout + result.stderr
                if not check(all(text in output for text in said) and (result.returncode != 0 or client is apt),
                             f"{name}, apt-get update refuses the source (exit {result.returncode}, {said})"):
                    print(output[-3000:])
                check(newest not in client.versions(package),
                      f"{name}, apt does not learn of {newest} ({client.versions(package)})")
                plan = changes(client.get("upgrade", "--simulate"))
                check(plan == [], f"{name}, apt-get upgrade has nothing to do ({plan})")
                result = client.get("install", f"{package}={newest}")
                check(result.returncode != 0 and installed_version(package) == newer,
                      f"{name}, apt-get install {package}={newest} fails; {installed_version(package)} stays")

        # A signing key that expires before the index it signs, and a margin,
        # have passed: refused, nothing signed is left.
        short = make_key(homes[3], "Short-lived archive", expires="40d")
        short_folder = os.path.join(work, "short-lived")
        result = run(script, short_folder, deb, env=dict(os.environ, VELMORA_APT_SIGNING_KEY=short,
                                                         GNUPGHOME=homes[3], VELMORA_APT_VALID_DAYS="14"))
        check(result.returncode != 0 and "expires" in result.stderr and
              not {"InRelease", "Release.gpg", os.path.basename(keyring)} & set(os.listdir(short_folder)),
              f"a signing key that expires within the validity and its margin is refused ({result.stderr.strip()})")
        result = run(script, os.path.join(work, "too-long"), deb, env=dict(os.environ, VELMORA_APT_VALID_DAYS="91"))
        check(result.returncode != 0 and "VELMORA_APT_VALID_DAYS" in result.stderr,
              f"VELMORA_APT_VALID_DAYS=91 is refused ({result.stderr.strip()})")

        package_own_source(package, deb, script, work, server, keyring, secret_file, homes[2], link, entry)
    finally:
        if server:
            server.stop()
        for home in homes:
            stop_agent(home)
        shutil.rmtree(work, ignore_errors=True)
        if installed_version(package) or run("dpkg-query", "-W", package).returncode == 0:
            check(run("dpkg", "--purge", package).returncode == 0, f"dpkg --purge {package}")
        check(installed_version(package) is None, f"{package} is not installed afterwards")
        left = [path for path in contents if path not in existed_before and os.path.lexists(path)]
        check(not left, "nothing of the package is left" + (f": {left}" if left else ""))

    return outcome()


def package_own_source(package, deb, script, work, server, keyring, secret_file, successor_home, link, entry):
    """The package with the repository's keyring, installed on a machine set
    up by hand, upgraded to a keyring with the successor key, and read from
    the repository that key signs."""
    run("dpkg", "--purge", package)
    version = field(deb, "Version")
    newer, newest = higher_version(version), higher_version(higher_version(version))
    successor = make_key(successor_home, "Velmora successor archive")
    successor_keyring = os.path.join(work, "successor-keyring.gpg")
    with open(successor_keyring, "wb") as out:
        out.write(subprocess.run(["gpg", "--homedir", successor_home, "--batch", "--export", successor],
                                 check=True, capture_output=True).stdout)
    keyed = os.path.join(work, "keyed")
    os.makedirs(keyed)
    first = repackaged(deb, version, keyed, [keyring], server.url)
    renewing = repackaged(deb, newer, keyed, [keyring, successor_keyring], server.url)
    last = repackaged(deb, newest, keyed, [keyring, successor_keyring], server.url)
    repository = os.path.join(work, "keyed-repository")
    result = run(script, repository, first, renewing, env=dict(os.environ, VELMORA_APT_SIGNING_KEY=secret_file))
    if not check(result.returncode == 0, f"the repository of the keyed packages ({result.stderr.strip()})"):
        return
    server.folder = repository

    # By hand, as the README says: the key in /etc/apt/keyrings, one line.
    os.makedirs("/etc/apt/keyrings", exist_ok=True)
    shutil.copyfile(keyring, "/etc/apt/keyrings/velmora-archive-keyring.gpg")
    os.chmod("/etc/apt/keyrings/velmora-archive-keyring.gpg", 0o644)
    by_hand = "/etc/apt/sources.list.d/velmora.list"
    with open(by_hand, "w") as out:
        out.write(f"deb [signed-by=/etc/apt/keyrings/velmora-archive-keyring.gpg] {server.url} ./\n")
    apt = PrivateApt(os.path.join(work, "apt-own-source"))

    def update(name):
        result = apt.get("update")
        output = result.stdout + result.stderr
        said = [line for line in output.splitlines() if line.startswith(("W:", "E:"))]
        fetched = [line for line in output.splitlines() if server.url in line and "InRelease" in line]
        check(result.returncode == 0 and not said and len(fetched) == 1,
              f"{name}: apt-get update reads the repository once, without a word ({said}, {fetched})")
        if result.returncode != 0 or said:
            print(output[-2000:])

    update("set up by hand")
    result = apt.get("install", f"{package}={version}")
    check(result.returncode == 0 and installed_version(package) == version,
          f"set up by hand: apt-get install {package}={version} ({installed_version(package)})")
    check(os.path.isfile(KEYRING) and open(KEYRING, "rb").read() == open(keyring, "rb").read(),
          f"the package installs the repository's keyring {KEYRING}")
    check(os.path.islink(link) and os.readlink(link) == entry, f"and links its own source {link} -> {entry}")
    text = open(link).read() if os.path.exists(link) else ""
    check(f"Signed-By: {KEYRING}" in text and f"URIs: {server.url}/" in text and "Suites: ./" in text,
          f"which names the repository and the keyring ({text!r})")
    entries = sorted(os.listdir("/etc/apt/sources.list.d"))
    check(entries == sorted([os.path.basename(link), "velmora.list.disabled"]),
          f"the entry by hand is set aside: one entry for the repository ({entries})")
    update("the package's own source")

    result = apt.get("upgrade")
    check(result.returncode == 0 and installed_version(package) == newer,
          f"apt-get upgrade brings {newer} with the successor key ({installed_version(package)})")
    check(open(KEYRING, "rb").read() == open(keyring, "rb").read() + open(successor_keyring, "rb").read(),
          "the upgrade renews the installed keyring")
    # The repository now signed by the successor key alone.
    renewed = os.path.join(work, "renewed-repository")
    result = run(script, renewed, renewing, last,
                 env=dict(os.environ, VELMORA_APT_SIGNING_KEY=successor, GNUPGHOME=successor_home))
    check(result.returncode == 0 and successor in result.stdout, "the repository is signed by the successor key")
    server.folder = renewed
    update("signed by the successor key")
    result = apt.get("upgrade")
    check(result.returncode == 0 and installed_version(package) == newest,
          f"apt-get upgrade brings {newest} from it ({installed_version(package)})")

    result = apt.get("remove", package)
    check(result.returncode == 0 and not os.path.lexists(link) and not os.path.exists(KEYRING),
          f"apt-get remove takes the source away with its keyring ({os.listdir('/etc/apt/sources.list.d')})")
    stop_agent(successor_home)


if __name__ == "__main__":
    sys.exit(main())
