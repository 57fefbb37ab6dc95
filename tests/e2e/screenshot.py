"""Takes the README's picture of the window: the test build of the shell on a
display of its own, showing a Persian page of the local HTTPS test service
and the notice bar of a download the page made.

Usage (as root, for the private mount namespace):
    screenshot.py <test build of velmora-desktop> <output .png>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import harness

# A page that looks like the app's, and an "Export" link that it follows on
# its own: a page's first download needs no input of the user.
PAGE = r"""
(() => {
  document.body.innerHTML = `
    <h1>ولمورا</h1>
    <p>برنامهٔ امروز: سه جلسه، دو یادآوری و یک گزارش آماده.</p>`;
  const link = document.createElement("a");
  link.href = "data:text/csv," + encodeURIComponent("روز,جلسه\n۱,۳\n");
  link.download = "گزارش-ماهانه.csv";
  document.body.appendChild(link);
  link.click();
  link.remove();
})();
"""


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if os.geteuid() != 0:
        sys.exit("screenshot.py: run as root (the shell runs in a private mount namespace)")
    harness.SHELL = os.path.abspath(sys.argv[1])
    output = os.path.abspath(sys.argv[2])

    root = tempfile.mkdtemp(prefix="velmora-screenshot-")
    display = service = shell = None
    try:
        certificates = os.path.join(root, "certificates")
        os.makedirs(certificates)
        ca = harness.make_certificates(certificates)
        hosts = os.path.join(root, "hosts")
        with open(hosts, "w") as out:
            out.write(f"127.0.0.1 localhost {harness.SERVICE_HOST}\n")
        display = harness.Display()
        service = harness.Service("127.0.0.1", certificates)
        service.scenario = PAGE

        class Case:  # what harness.Shell needs of a test case
            pass
        case = Case()
        case.root, case.hosts_file, case.ca_file, case.display = root, hosts, ca, display
        case.home = os.path.join(root, "home")
        case.runtime_dir = os.path.join(root, "runtime")
        os.makedirs(case.home)
        os.makedirs(case.runtime_dir, mode=0o700)
        shell = harness.Shell(case, {"XDG_DATA_HOME": os.path.join(root, "data"), "LANG": "fa_IR.UTF-8"})
        window = shell.window()
        downloads = os.path.join(case.home, "Downloads")
        harness.wait_until(lambda: os.path.isdir(downloads) and os.listdir(downloads),
                           what="the page's download")
        time.sleep(1.5)  # the notice bar's own drawing
        raw = os.path.join(root, "window.png")
        subprocess.run(["import", "-display", display.name, "-window", window, raw],
                       check=True, capture_output=True)
        # Two thirds of the size and a palette of 64 colours, undithered, keep
        # the picture small and the notice bar readable.
        subprocess.run(["convert", raw, "-resize", "66%", "-strip", "-dither", "None", "-colors", "64",
                        "PNG8:" + output], check=True, capture_output=True)
        print(f"{output}: {os.path.getsize(output)} bytes")
    finally:
        for part in (shell, service, display):
            if part is not None:
                part.stop()
        shutil.rmtree(root, True)


if __name__ == "__main__":
    main()
