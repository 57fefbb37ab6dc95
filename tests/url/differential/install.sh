#!/bin/sh
# Installs the test-only reference implementation (npm whatwg-url) into the
# given folder, e.g. build/default/npm. Never a runtime dependency.
#
# whatwg-url and tr46 (its UTS #46 tables, Unicode 18.0) are pinned so the
# reference answers the same on every machine. Both declare Node 22 or newer
# as their engine; they run on Debian 12's Node 20 (all of urltestdata.json
# passes there), so npm's engine check only warns.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 <dir>" >&2
  exit 2
fi
mkdir -p "$1"
exec npm install --prefix "$1" --no-audit --no-fund --loglevel=error --engine-strict=false \
  --save-exact whatwg-url@17.3.1 tr46@7.0.0
