"""Configuring the Windows release with a code-signing key: a signed build
must name a timestamp server, or configure fails with a line that says what
to set; only a test's throwaway key may opt out, and an unsigned build needs
neither. The program carries the publisher's keys it installs updates from:
the signing certificate's by default (computed while configuring, a PKCS#12
file's password from the environment), or the digests given, checked for
form. Each row configures this source tree afresh, as a publisher would,
with a throwaway certificate made here. The opt-out counts for the configure
it is given to only: the same tree configured again without it is refused.

Usage: signing_config_test.py SOURCE_DIR TOOLCHAIN_FILE WEBVIEW2_SDK_DIR
"""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

from checks import check, outcome

TIMESTAMP = "http://timestamp.test/rfc3161"
PASSWORD = "a throwaway password"


def main():
    source, toolchain, sdk = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="velmora-signing-config-")
    try:
        keys = {name: os.path.join(work, name) for name in ("cert.pem", "key.pem", "publisher.p12")}
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", keys["key.pem"],
                        "-out", keys["cert.pem"], "-days", "2", "-subj", "/CN=Velmora Config Test"],
                       check=True, capture_output=True)
        subprocess.run(["openssl", "pkcs12", "-export", "-inkey", keys["key.pem"], "-in", keys["cert.pem"],
                        "-out", keys["publisher.p12"], "-passout", "env:VELMORA_SIGN_PASSWORD"],
                       check=True, capture_output=True, env=dict(os.environ, VELMORA_SIGN_PASSWORD=PASSWORD))
        public_key = subprocess.run(["openssl", "x509", "-in", keys["cert.pem"], "-noout", "-pubkey"], check=True,
                                    capture_output=True).stdout
        der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "DER"], input=public_key, check=True,
                             capture_output=True).stdout
        digest = hashlib.sha256(der).hexdigest()
        carries = f"installs updates signed with the key(s) {digest}"
        successor = "ab" * 32
        pkcs12 = [f"-DVELMORA_SIGN_PKCS12={keys['publisher.p12']}"]
        cert_key = [f"-DVELMORA_SIGN_CERT={keys['cert.pem']}", f"-DVELMORA_SIGN_KEY={keys['key.pem']}"]
        refused = "Signing needs a timestamp server"
        rows = (
            # name, options, configures, what its output says, the timestamp the signer uses
            ("PKCS#12 without a timestamp server", pkcs12, False, [refused, "VELMORA_SIGN_TIMESTAMP_URL",
                                                                   "VELMORA_SIGN_WITHOUT_TIMESTAMP=ON"], None),
            ("certificate and key without a timestamp server", cert_key, False, [refused], None),
            ("with a timestamp server", pkcs12 + [f"-DVELMORA_SIGN_TIMESTAMP_URL={TIMESTAMP}"], True,
             ["Windows programs are signed", carries], f"-ts '{TIMESTAMP}'"),
            ("a test's opt-out", cert_key + ["-DVELMORA_SIGN_WITHOUT_TIMESTAMP=ON"], True,
             ["Signing without a timestamp", "Windows programs are signed", carries], ""),
            ("PKCS#12 without its password in the environment", pkcs12 + [f"-DVELMORA_SIGN_TIMESTAMP_URL={TIMESTAMP}"],
             False, ["key digest could not be computed", "VELMORA_PUBLISHER_KEY_SHA256"], None, {}),
            ("the current key and a successor given", pkcs12 + [
                f"-DVELMORA_SIGN_TIMESTAMP_URL={TIMESTAMP}",
                f"-DVELMORA_PUBLISHER_KEY_SHA256={digest.upper()},{successor}"], True,
             [f"the key(s) {digest},{successor}"], f"-ts '{TIMESTAMP}'", {}),
            ("a malformed digest", [f"-DVELMORA_PUBLISHER_KEY_SHA256={digest[:-1]}"], False,
             ["one or two SHA-256 digests"], None),
            ("a timestamp server and the opt-out", pkcs12 + [f"-DVELMORA_SIGN_TIMESTAMP_URL={TIMESTAMP}",
                                                            "-DVELMORA_SIGN_WITHOUT_TIMESTAMP=ON"], False,
             ["exclude each other"], None),
            ("unsigned", [], True, ["Windows programs are not signed", "never checks for updates"], None),
        )
        for number, (name, options, configures, said, timestamp, *environment) in enumerate(rows):
            # The signing key's password, as the publisher's secret store gives it.
            extra = environment[0] if environment else {"VELMORA_SIGN_PASSWORD": PASSWORD}
            run_env = {key: value for key, value in os.environ.items() if key != "VELMORA_SIGN_PASSWORD"}
            run_env.update(extra)
            build = os.path.join(work, f"build-{number}")
            result = subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "--toolchain", toolchain,
                                     "-DCMAKE_BUILD_TYPE=RelWithDebInfo", f"-DVELMORA_WEBVIEW2_SDK_DIR={sdk}",
                                     "-DVELMORA_BUILD_TESTS=OFF", *options], capture_output=True, text=True, env=run_env)
            # CMake wraps long messages: compare the words, not the lines.
            output = " ".join((result.stdout + result.stderr).split())
            generated = os.path.exists(os.path.join(build, "build.ninja"))
            if not check((result.returncode == 0) == configures and generated == configures,
                         f"{name}: configure {'succeeds' if configures else 'fails'} (exit {result.returncode})"):
                print(output[-3000:])
            check(all(text in output for text in said), f"{name}: it says {said}")
            signer = os.path.join(build, "signing", "sign-release.sh")
            if timestamp is not None:
                text = open(signer).read() if os.path.exists(signer) else ""
                check(f"timestamp=({timestamp})" in text, f"{name}: the release's signer has timestamp=({timestamp})")
            elif configures:
                check(not os.path.exists(signer), f"{name}: no release signer")
            if name == "a test's opt-out":
                again = subprocess.run(["cmake", "-S", source, "-B", build, *options[:-1]], capture_output=True,
                                       text=True, env=run_env)
                said_again = " ".join((again.stdout + again.stderr).split())
                check(again.returncode != 0 and refused in said_again,
                      f"{name}: not kept, the same tree configured again without it is refused ({again.returncode})")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return outcome()


if __name__ == "__main__":
    sys.exit(main())
