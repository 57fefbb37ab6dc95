#!/usr/bin/env bash
# Runs a Windows test program under Wine in a fresh prefix of its own where
# the toast stand-in is registered, then stops that prefix's server.
# Usage: run_test.sh PREFIX DLL PROGRAM [ARGUMENTS...]
set -euo pipefail
prefix=${1:?prefix folder}
dll=${2:?path of toast-standin.dll}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
"$root/scripts/wine-prefix.sh" create "$prefix"
"$here/register.sh" "$prefix" "$dll"
status=0
wine "$@" || status=$?
"$root/scripts/wine-prefix.sh" stop "$prefix"
exit "$status"
