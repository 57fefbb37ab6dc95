#!/usr/bin/env bash
# Builds the demo preset (the shell with its start page on the local HTTPS
# test service) and runs it on this display, with the test service and a
# page of links that show where each kind of address goes. Needs root: the
# shell runs in a private mount namespace that sees the test host name and
# CA; the machine itself is not changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux test
cmake --preset demo >/dev/null
cmake --build --preset demo --target velmora-desktop
exec python3 tests/e2e/demo.py build/demo/src/main/velmora-desktop
