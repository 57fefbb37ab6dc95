#!/usr/bin/env bash
# Fetches the Persian Hunspell dictionary, the npm package dictionary-fa (the
# Lilak project's word list, Apache-2.0), at the pinned version with npm's
# client (npm's cache keeps it for builds without the network), checks the
# package against the pinned npm integrity (SHA-512) and lays it out as
# Enchant's Hunspell provider looks for it:
#   FOLDER/hunspell/fa.aff, fa.dic, and fa_IR.aff, fa_IR.dic naming them.
# Usage: fetch-persian-dictionary.sh FOLDER
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 FOLDER" >&2
  exit 2
fi
folder=$1
package=dictionary-fa
version=2.0.0
# npm's "integrity" of dictionary-fa-2.0.0.tgz.
integrity=sha512-FEvC923119V9sJ5MKbXOssauLTHJ4zxwUhFLGaC1sETJASWF01Xcank24achQtm1f2eDzZgyWphzbjy3M5u2Lw==

if ! command -v npm >/dev/null 2>&1; then
  echo "fetch-persian-dictionary.sh: npm not found (scripts/install-deps.sh linux installs it);" \
       "or configure with -DVELMORA_PERSIAN_DICTIONARY=OFF for a build without the dictionary" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent --no-audit --no-fund "$package@$version" >/dev/null)
tarball=$work/$package-$version.tgz
if [ ! -f "$tarball" ]; then
  echo "fetch-persian-dictionary.sh: npm did not give $package-$version.tgz" >&2
  exit 1
fi
expected=$(printf '%s' "${integrity#sha512-}" | base64 -d | od -An -v -tx1 | tr -d ' \n')
actual=$(sha512sum "$tarball" | cut -d' ' -f1)
if [ "$actual" != "$expected" ]; then
  echo "fetch-persian-dictionary.sh: $package-$version.tgz has SHA-512 $actual, expected $expected" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work" package/index.aff package/index.dic

# Laid out beside the folder and moved into place whole.
staged=$folder.new
rm -rf "$staged"
mkdir -p "$staged/hunspell"
cp "$work/package/index.aff" "$staged/hunspell/fa.aff"
cp "$work/package/index.dic" "$staged/hunspell/fa.dic"
ln -s fa.aff "$staged/hunspell/fa_IR.aff"
ln -s fa.dic "$staged/hunspell/fa_IR.dic"
chmod -R u=rwX,go=rX "$staged"
rm -rf "$folder"
mv "$staged" "$folder"
