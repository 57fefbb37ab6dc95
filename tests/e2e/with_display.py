"""Runs a command on a display of its own (Xvfb and openbox) and exits
with the command's status. The command gets no session bus (GLib would
start one of its own through dbus-launch) and a data folder of its own."""

import os
import subprocess
import sys
import tempfile

from harness import Display

if __name__ == "__main__":
    display = Display()
    try:
        with tempfile.TemporaryDirectory(prefix="velmora-backend-") as root:
            env = dict(display.env, XDG_DATA_HOME=os.path.join(root, "data"),
                       DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(root, "no-bus"))
            status = subprocess.run(sys.argv[1:], env=env).returncode
    finally:
        display.stop()
    sys.exit(status)
