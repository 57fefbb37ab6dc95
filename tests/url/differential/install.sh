#!/bin/sh
# Installs the test-only reference implementation (npm whatwg-url) into the
# given folder, e.g. build/default/npm. Never a runtime dependency.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 <dir>" >&2
  exit 2
fi
mkdir -p "$1"
exec npm install --prefix "$1" --no-audit --no-fund --loglevel=error whatwg-url@16.0.1
