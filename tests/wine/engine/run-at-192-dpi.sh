#!/usr/bin/env bash
# Runs a Windows test program under Wine as on a display at 200 % scale: a
# prefix of its own whose LogPixels is 192, on an X screen of 3840 x 2160
# (a window of 2720 x 1800 pixels fits on it).
# Usage: run-at-192-dpi.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
prefix=${1:?prefix folder}
shift
root=$(cd "$(dirname "$0")/../../.." && pwd)

if [ "${VELMORA_AT_192_DPI:-}" != 1 ]; then
  exec env VELMORA_AT_192_DPI=1 xvfb-run -a -s "-screen 0 3840x2160x24" "$0" "$prefix" "$@"
fi

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
"$root/scripts/wine-prefix.sh" create "$prefix"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
# Every process from here on starts at the new scale.
wineserver -k
wineserver -w
status=0
wine "$@" || status=$?
wineserver -k || true
exit "$status"
