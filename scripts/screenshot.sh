#!/usr/bin/env bash
# Takes the README's picture of the window (docs/window.png) from the test
# build of the shell, on a display of its own, against the local HTTPS test
# service. Needs root: the shell runs in a private mount namespace that sees
# the test host name and CA; the machine itself is not changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux test
cmake --preset default -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build --preset default --target velmora-desktop-e2e
exec python3 tests/e2e/screenshot.py build/default/tests/e2e/velmora-desktop-e2e docs/window.png
