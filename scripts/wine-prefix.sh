#!/usr/bin/env bash
# The Wine prefix of the Windows tests: made fresh for each test run, with
# Wine's fonts copied in; its server kept running for the run and stopped
# at the end.
# Usage: wine-prefix.sh create PREFIX | stop PREFIX
set -euo pipefail
mode=${1:?create or stop}
prefix=${2:?prefix folder}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="

case "$mode" in
  create)
    if [ -d "$prefix" ]; then wineserver -k 2>/dev/null || true; fi
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # Without a display nothing can pop up while the prefix is set up.
    env -u DISPLAY wine wineboot --init 2>/dev/null
    wineserver -w
    mkdir -p "$prefix/drive_c/windows/Fonts"
    if [ -d /usr/share/wine/fonts ]; then
      cp -r /usr/share/wine/fonts/. "$prefix/drive_c/windows/Fonts/"
    fi
    # One server for the whole run saves starting one per test. Start the
    # desktop process too, detached from this script's output: started by a
    # test, it would hold that test's output open for the rest of the run.
    wineserver -p </dev/null >/dev/null 2>&1
    wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "wine-prefix.sh: unknown mode '$mode' (create, stop)" >&2
    exit 2
    ;;
esac
