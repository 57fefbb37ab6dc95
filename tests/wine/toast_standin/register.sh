#!/usr/bin/env bash
# Registers the toast stand-in in a Wine prefix as the in-process server of
# the three toast classes. Wine 8's combase looks a class up under
# HKLM\Software\Microsoft\WindowsRuntime\ActivatableClassId\<class>, loads
# the DLL named by DllPath (a key without it is REGDB_E_READREGDB) and calls
# its DllGetActivationFactory. It reads nothing else there: ActivationType
# (0, in-process) and Threading (0, both) are written as Windows has them.
# The DLL stays where it is; the prefix's wineserver may be running.
# Usage: register.sh PREFIX DLL
set -euo pipefail
prefix=${1:?prefix folder}
dll=${2:?path of toast-standin.dll}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="

[ -f "$dll" ] || { echo "register.sh: no DLL at $dll" >&2; exit 1; }
windows_path=$(winepath -w "$(realpath "$dll")" 2>/dev/null)
root='HKLM\Software\Microsoft\WindowsRuntime\ActivatableClassId'
for class in Windows.Data.Xml.Dom.XmlDocument \
             Windows.UI.Notifications.ToastNotificationManager \
             Windows.UI.Notifications.ToastNotification; do
  wine reg add "$root\\$class" /v DllPath /t REG_SZ /d "$windows_path" /f >/dev/null 2>&1
  wine reg add "$root\\$class" /v ActivationType /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wine reg add "$root\\$class" /v Threading /t REG_DWORD /d 0 /f >/dev/null 2>&1
done
