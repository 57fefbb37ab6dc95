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

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

add_source_entries() {
  local list=/etc/apt/sources.list.d/velmora-deb-src.sources
  local tmp
  tmp=$(mktemp)
  # deb822 files: every stanza whose Types has "deb", as "deb-src".
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$list" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/(^|\n)Enabled: *no/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  # One-line lists.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^deb \(.*\)$/\1/p' "$f" | while read -r rest; do
      printf 'Types: deb-src\n%s\n\n' "$(awk '{
        i = 1; opts = "";
        if ($1 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        printf "URIs: %s\nSuites: %s\nComponents:", $i, $(i + 1);
        for (j = i + 2; j <= NF; j++) printf " %s", $j }' <<<"$rest")" >>"$tmp"
    done
  done
  if [ ! -s "$tmp" ]; then
    echo "build-brotli-mingw.sh: no Debian package sources found to mirror" >&2
    exit 1
  fi
  "${sudo[@]}" install -m 0644 "$tmp" "$list"
  rm -f "$tmp"
  "${sudo[@]}" apt-get update -q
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
