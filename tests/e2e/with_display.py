"""Runs a command on a display of its own (Xvfb and openbox) and exits
with the command's status."""

import subprocess
import sys

from harness import Display

if __name__ == "__main__":
    display = Display()
    try:
        status = subprocess.run(sys.argv[1:], env=display.env).returncode
    finally:
        display.stop()
    sys.exit(status)
