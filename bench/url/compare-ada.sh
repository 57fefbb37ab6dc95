#!/usr/bin/env bash
# Times our URL parser side by side with ada on the same inputs (WPT
# urltestdata and the generated app links), on demand and never in CI:
#   bench/url/compare-ada.sh <build folder> [benchmark options...]
#
# ada comes from Debian's nodejs source package, which carries it as its own
# tarball (nodejs_*.orig-ada.tar.xz); only that one is unpacked, into
# <build folder>/ada-src. The build folder is configured with the default
# preset when new (RelWithDebInfo), and VELMORA_ADA_SOURCE_DIR is set there,
# so ada and our library are compiled with the same flags.
set -euo pipefail

build=${1:?usage: compare-ada.sh <build folder> [benchmark options...]}
shift
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)
src="$build/ada-src"

ada=$(ls -d "$src"/ada-*/ 2>/dev/null | head -n 1 || true)
if [ -z "$ada" ] || [ ! -f "$ada/src/ada.cpp" ]; then
  if [ -z "$(apt-cache showsrc nodejs 2>/dev/null)" ]; then
    bash "$root/scripts/add-deb-src.sh"
  fi
  mkdir -p "$src"
  # The newest source first; where its pool is out of reach (some mirrors
  # carry no security sources), the release's own. The upstream tarballs
  # come first in either case, so a failure of the Debian part is fine as
  # long as the ada tarball arrived.
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  (cd "$src" && apt-get source -q --download-only nodejs) ||
    (cd "$src" && apt-get source -q --download-only "nodejs/$codename") || true
  tarball=$(ls "$src"/nodejs_*.orig-ada.tar.xz 2>/dev/null | head -n 1 || true)
  if [ -z "$tarball" ]; then
    echo "compare-ada.sh: no nodejs_*.orig-ada.tar.xz in Debian's nodejs source" >&2
    exit 1
  fi
  tar -xJf "$tarball" -C "$src"
  # Only the ada tarball is needed; the rest of nodejs is large.
  find "$src" -maxdepth 1 -type f -name 'nodejs_*' ! -name '*.orig-ada.tar.xz' -delete
  ada=$(ls -d "$src"/ada-*/ | head -n 1)
fi
ada=${ada%/}
echo "ada source: $ada"

if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DVELMORA_BUILD_BENCH=ON -DVELMORA_ADA_SOURCE_DIR="$ada" >/dev/null
else
  (cd "$root" && cmake --preset default -B "$build" -DVELMORA_ADA_SOURCE_DIR="$ada" >/dev/null)
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$build_type" != RelWithDebInfo ]; then
  echo "compare-ada.sh: note: $build is a $build_type build, not the default preset's RelWithDebInfo" >&2
fi
cmake --build "$build" -j2 --target velmora_url_compare_ada
# Many short repetitions in random order, so a shared machine's changing
# load falls on both parsers alike and each has quiet moments; the summary
# takes each one's fastest repetition. Options given here override these.
"$build/bench/url/velmora_url_compare_ada" --benchmark_repetitions=30 \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05 "$@"
