#!/usr/bin/env bash
# Builds the Brotli decoder for the Windows cross build from Debian's brotli
# source package: usage: build-brotli-mingw.sh <output folder>
#
# Leaves <output>/include/brotli/*.h and <output>/lib/libbrotlidec.a (the
# decoder with the common part it needs, one archive). When apt has no
# source entries yet, adds deb-src twins of the machine's own Debian entries
# (same mirror, suites and components) and updates the lists once.
set -euo pipefail

out=${1:?usage: build-brotli-mingw.sh <output folder>}
cc=${VELMORA_MINGW_CC:-x86_64-w64-mingw32-gcc}
ar=${VELMORA_MINGW_AR:-x86_64-w64-mingw32-ar}

if [ -f "$out/lib/libbrotlidec.a" ] && [ -f "$out/include/brotli/decode.h" ]; then
  exit 0
fi

add_source_entries() {
  bash "$(dirname "${BASH_SOURCE[0]}")/add-deb-src.sh"
}

work="$out/source"
mkdir -p "$work"
if ! ls -d "$work"/brotli-*/c/dec >/dev/null 2>&1; then
  if [ -z "$(apt-cache showsrc brotli 2>/dev/null)" ]; then
    add_source_entries
  fi
  # The newest source first; where its pool is out of reach (some mirrors
  # carry no security sources), the release's own.
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  (cd "$work" && apt-get source -q brotli) ||
    (cd "$work" && rm -rf brotli[-_]* && apt-get source -q "brotli/$codename")
fi
src=$(ls -d "$work"/brotli-*/ | head -n 1)
src=${src%/}

objects="$out/objects"
mkdir -p "$objects" "$out/lib" "$out/include"
for c in "$src"/c/common/*.c "$src"/c/dec/*.c; do
  name=$(basename "$(dirname "$c")")_$(basename "$c" .c).o
  "$cc" -O2 -DNDEBUG -I"$src/c/include" -c "$c" -o "$objects/$name"
done
rm -f "$out/lib/libbrotlidec.a"
"$ar" rcs "$out/lib/libbrotlidec.a" "$objects"/*.o
cp -r "$src/c/include/brotli" "$out/include/"
