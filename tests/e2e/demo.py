"""Runs the demo build of the shell against the local HTTPS test service,
on the current display, with a page of links that show the routing:
hand-overs are printed here instead of opening real applications.

Usage (as root, for the private mount namespace): demo.py <demo build of velmora-desktop>
"""

import os
import shutil
import sys
import tempfile
import threading
import time

import harness

DEMO_PAGE = r"""
(() => {
  const links = [
    ["An https page: stays in the window", "/second.html"],
    ["A plain http page: refused, nothing happens", "http://velmora.test:8443/second.html"],
    ["mailto: handed to the mail program", "mailto:hello@example.com?subject=Velmora"],
    ["tel: handed to the phone application", "tel:+982112345678"],
    ["Google sign-in: handed to the browser; come back to the window to refresh", "https://accounts.google.com/o/oauth2/v2/auth?client_id=velmora-demo"],
    ["Google sign-in through a 302 redirect of the service", "/redirect-signin"],
  ];
  const list = document.createElement("ul");
  list.style.fontSize = "24px";
  list.dir = "ltr";
  for (const [text, href] of links) {
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.textContent = text;
    link.href = href;
    link.style.color = "#ffd166";
    item.appendChild(link);
    list.appendChild(item);
  }
  const popup = document.createElement("li");
  popup.innerHTML = '<a href="#" style="color:#ffd166">window.open on the consent page: denied, handed to the browser</a>';
  popup.firstChild.onclick = (event) => { event.preventDefault(); window.open("https://consent.google.com/ml"); };
  list.appendChild(popup);
  document.body.appendChild(list);
  window.secretaryRefreshStatus = async () => {
    report("refresh");
    document.title = "Refreshed at " + new Date().toLocaleTimeString();
  };
})();
"""


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if os.geteuid() != 0:
        sys.exit("demo.py: run as root (the shell runs in a private mount namespace)")
    if not os.environ.get("DISPLAY"):
        sys.exit("demo.py: no DISPLAY; run it on a desktop (or under xvfb-run)")
    harness.SHELL = os.path.abspath(sys.argv[1])

    root = tempfile.mkdtemp(prefix="velmora-demo-")
    certificates = os.path.join(root, "certificates")
    os.makedirs(certificates)
    ca = harness.make_certificates(certificates)
    address = "127.0.0.1"
    hosts = os.path.join(root, "hosts")
    with open(hosts, "w") as out:
        out.write(f"127.0.0.1 localhost\n{address} {harness.SERVICE_HOST}\n")
    service = harness.Service(address, certificates)
    service.scenario = DEMO_PAGE
    handler_env, log = harness.register_recorder(os.path.join(root, "desktop"))

    class Case:  # what harness.Shell needs of a test case
        pass
    case = Case()
    case.root, case.hosts_file, case.ca_file = root, hosts, ca
    case.home = os.path.join(root, "home")
    case.runtime_dir = os.path.join(root, "runtime")
    os.makedirs(case.home)
    os.makedirs(case.runtime_dir, mode=0o700)
    case.display = type("D", (), {"name": os.environ["DISPLAY"]})()
    env = dict(handler_env, XDG_DATA_HOME=os.path.join(root, "data"))

    print(f"Serving https://{harness.SERVICE_HOST}:{harness.SERVICE_PORT}/ on {address}; "
          "close the window to end the demo.")
    shell = harness.Shell(case, env)
    seen = 0
    refreshes = 0
    try:
        while shell.process.poll() is None:
            with open(log) as handed:
                lines = handed.read().splitlines()
            for line in lines[seen:]:
                print(f"handed over to the system: {line}")
            seen = len(lines)
            for _ in service.reports_of("refresh")[refreshes:]:
                print("the page was asked to refresh its Google connection")
            refreshes = len(service.reports_of("refresh"))
            time.sleep(0.3)
        print(f"the shell exited with status {shell.process.returncode}")
        err = shell.stderr_text()
        if err:
            print(err, end="")
    finally:
        shell.stop()
        service.stop()
        shutil.rmtree(root, True)


if __name__ == "__main__":
    main()
