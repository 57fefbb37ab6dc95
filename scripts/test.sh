#!/usr/bin/env bash
# Installs everything the tests need, builds every preset and runs every test:
#   default        unit, conformance (URL data in tests/url/wpt) and e2e (real WebKitGTK under Xvfb);
#                  the Debian package, checked and installed on this machine (label package)
#   asan           unit and conformance under ASan + UBSan, and a bounded fuzzing run
#   windows-release  the Windows release (WebView2 SDK restored from NuGet) and its
#                    setup program, and their tests under Wine (label wine);
#                    skipped, and said so last, without the .NET SDK (`dotnet`),
#                    which fails the run under CI (CI=true)
#   build/release    the zip, the setup and the Debian package with their SHA256SUMS,
#                    and the apt repository apt/ (after the Windows build; signed
#                    when VELMORA_APT_SIGNING_KEY names a key)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

section() { printf '\n==== %s ====\n' "$*"; }

section "packages"
scripts/install-deps.sh linux test windows

section "default: build"
cmake --preset default -DVELMORA_BUILD_TESTS=ON
cmake --build --preset default -j "$jobs"
tests/url/differential/install.sh "$root/build/default/npm"

section "default: unit, conformance and e2e tests"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --preset default -j "$jobs" -L 'unit|conformance|e2e'

section "default: Debian package"
cmake --build --preset default --target velmora_deb
ctest --preset default -L package

section "asan: build and tests"
cmake --preset asan -DVELMORA_BUILD_TESTS=ON
cmake --build --preset asan -j "$jobs"
tests/url/differential/install.sh "$root/build/asan/npm"
ctest --preset asan -j "$jobs" -L 'unit|conformance'

section "asan: fuzzing (bounded)"
corpus=$(mktemp -d)
if ! build/asan/tests/url/fuzz/velmora_url_fuzzer -dict=tests/url/fuzz/url.dict \
    -max_total_time=60 -max_len=4096 -print_final_stats=1 "$corpus" tests/url/fuzz/seeds \
    > "$corpus.log" 2>&1; then
  tail -n 60 "$corpus.log"
  echo "fuzzing found a fault" >&2
  exit 1
fi
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$corpus.log" || tail -n 5 "$corpus.log"
rm -f "$corpus.log"
rm -rf "$corpus"

section "windows-release: WebView2 SDK, build and Wine tests"
# The WebView2 SDK comes from NuGet through the .NET SDK, which is not in
# Debian: without it (and no SDK restored before) the Windows build is
# skipped, said last, and a failure under CI.
if command -v dotnet >/dev/null 2>&1 || scripts/restore-webview2-sdk.sh >/dev/null 2>&1; then
  scripts/restore-webview2-sdk.sh
  cmake --preset windows-release
  cmake --build --preset windows-release -j "$jobs"
  cmake --build --preset windows-release --target velmora_setup
  cmake --build --preset windows-release-tests -j "$jobs"
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset windows-release -L wine

  section "release folder"
  scripts/collect-release.sh build/release
else
  windows_skipped="no dotnet to restore the WebView2 SDK with (the .NET SDK is not in Debian: README.md, Quick start)"
fi

if [ -n "${windows_skipped:-}" ]; then
  echo "test.sh: SKIPPED the Windows build and its Wine tests: $windows_skipped"
  if [ "${CI:-}" = true ]; then exit 1; fi
fi
