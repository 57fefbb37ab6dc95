#!/usr/bin/env bash
# Runs a Windows test program under Wine on an X screen of a given size and
# scale of its own: a prefix of its own whose LogPixels is DPI.
# Usage: run-on-screen.sh PREFIX WIDTHxHEIGHT DPI PROGRAM [ARGUMENTS...]
set -euo pipefail
prefix=${1:?prefix folder}
screen=${2:?screen size, WIDTHxHEIGHT}
dpi=${3:?dots per inch}
shift 3
root=$(cd "$(dirname "$0")/../../.." && pwd)

if [ "${VELMORA_ON_SCREEN:-}" != 1 ]; then
  exec env VELMORA_ON_SCREEN=1 xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$prefix" "$screen" "$dpi" "$@"
fi

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
"$root/scripts/wine-prefix.sh" create "$prefix"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
# Every process from here on starts at that scale.
wineserver -k
wineserver -w
status=0
wine "$@" || status=$?
wineserver -k || true
exit "$status"
