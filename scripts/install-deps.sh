#!/usr/bin/env bash
# Installs the Debian packages a build needs. Usage: install-deps.sh linux|test|windows ...
#   linux    build and run the shell on Linux, its Debian package and apt repository
#            (npm, for the Persian spelling dictionary the build fetches)
#   test     the Linux test tools (sanitizers, fuzzing, Xvfb, fonts, HTTPS service,
#            package checkers, locale sources for localedef)
#   windows  the cross toolchain and Wine for the Windows build and its tests,
#            NSIS for its setup program and Pillow with fonts for its pictures,
#            osslsigncode for Authenticode signatures, and the WebView2 SDK
#            from NuGet (scripts/restore-webview2-sdk.sh, with the .NET SDK
#            when installed)
set -euo pipefail

linux_packages=(
  cmake ninja-build pkg-config g++ git
  libwebkit2gtk-4.1-dev libgtk-3-dev
  libicu-dev libbrotli-dev brotli nlohmann-json3-dev
  fonts-noto-core fonts-dejavu-core
  dpkg-dev file apt-utils gnupg
)
test_packages=(
  clang lld libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick dbus-x11 dbus-daemon openssl python3 util-linux openbox wmctrl
  lintian appstream desktop-file-utils
  hunspell-en-us
  libenchant-2-dev myspell-fa
  at-spi2-core python3-pyatspi
  dunst dbus-bin
  locales
)
windows_packages=(
  clang lld g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64 fonts-wine icoutils libimage-exiftool-perl
  xvfb xauth imagemagick googletest dpkg-dev openssl
  nsis xdotool python3 python3-pil fonts-dejavu-core fonts-noto-core osslsigncode locales
)

packages=()
for group in "$@"; do
  case "$group" in
    linux) packages+=("${linux_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    *) echo "install-deps.sh: unknown group '$group' (linux, test, windows)" >&2; exit 2 ;;
  esac
done

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  # A fresh machine's package lists may be empty or stale.
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
for group in "$@"; do
  [ "$group" = windows ] || continue
  # The .NET SDK is not in Debian; without it the WebView2 SDK can only be
  # used once restored, and scripts/test.sh skips the Windows build.
  if command -v dotnet >/dev/null 2>&1; then
    "$(dirname "$0")/restore-webview2-sdk.sh" >/dev/null
  elif ! "$(dirname "$0")/restore-webview2-sdk.sh" >/dev/null 2>&1; then
    echo "install-deps.sh: dotnet not found: the WebView2 SDK is not restored (the .NET SDK is not in Debian; README.md, Quick start)" >&2
  fi
done
