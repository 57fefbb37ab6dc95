#!/usr/bin/env bash
# Adds deb-src twins of the machine's own Debian entries (same mirror, suites
# and components) and updates the lists once, so `apt-get source` works.
# Used by the scripts that build from Debian source packages.
set -euo pipefail

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

list=/etc/apt/sources.list.d/velmora-deb-src.sources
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
  echo "add-deb-src.sh: no Debian package sources found to mirror" >&2
  exit 1
fi
"${sudo[@]}" install -m 0644 "$tmp" "$list"
rm -f "$tmp"
"${sudo[@]}" apt-get update -q
