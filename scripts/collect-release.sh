#!/usr/bin/env bash
# Gathers what a release hands out into one folder with its SHA256SUMS (the
# format `sha256sum -c SHA256SUMS` reads there): the Windows zip and setup
# from build/windows-release and the Debian package from build/default.
# The Debian package is also laid out as the flat apt repository FOLDER/apt
# (scripts/apt-repository.sh, signed with the key that VELMORA_APT_SIGNING_KEY
# gives; unsigned without it; valid for VELMORA_APT_VALID_DAYS days), which
# the service publishes as it is. With the setup it writes the Windows
# program's update feed FOLDER/latest.json for it (scripts/sign-feed.sh,
# signed with the key that VELMORA_UPDATE_SIGNING_KEY gives; not written
# without it; valid for VELMORA_UPDATE_FEED_VALID_DAYS days), naming the
# setup beside the feed's address of the Windows build.
# A signed release must carry timestamped signatures: a Windows program or
# library (the setup, and what the zip holds) whose Authenticode signature
# has no timestamp stops being valid when its certificate expires, and the
# installed copies then refuse every later update. Such a release is refused
# before anything is gathered (osslsigncode reads the signatures).
# Usage: scripts/collect-release.sh [FOLDER [FILE...]]
#   FOLDER  where to gather them (default build/release; emptied first)
#   FILE    the files to gather instead of the three builds' outputs
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build/release}
shift || true
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  shopt -s nullglob
  for pattern in "build/windows-release/velmora-desktop-*-windows-x64.zip" \
                 "build/windows-release/velmora-desktop-*-setup.exe" \
                 "build/default/packages/velmora-desktop_*.deb"; do
    found=($pattern)
    if [ ${#found[@]} -ne 1 ]; then
      echo "collect-release.sh: want one $pattern, found ${#found[@]} (build the Windows release," \
           "its setup and the Debian package first)" >&2
      exit 1
    fi
    files+=("${found[0]}")
  done
fi
for file in "${files[@]}"; do
  if [ ! -f "$file" ]; then
    echo "collect-release.sh: missing $file (build the Windows release, its setup and the Debian package first)" >&2
    exit 1
  fi
done

# Prints the files among the Windows programs and libraries given that carry
# an Authenticode signature without a timestamp (each signature of a file
# must have one; an unsigned file has none to lack).
untimestamped() {
  local file report signatures timestamps
  for file in "$@"; do
    report=$(osslsigncode verify -in "$file" 2>&1 || true)
    signatures=$(grep -c '^Signature Index:' <<<"$report" || true)
    timestamps=$(grep -c 'Timestamp time:' <<<"$report" || true)
    if [ "$signatures" -gt 0 ] && [ "$timestamps" -lt "$signatures" ]; then
      echo "$file"
    fi
  done
}
programs=()
zips=()
for file in "${files[@]}"; do
  case "$file" in
    *.exe | *.dll) programs+=("$file") ;;
    *.zip) zips+=("$file") ;;
  esac
done
if [ ${#programs[@]} -gt 0 ] || [ ${#zips[@]} -gt 0 ]; then
  if ! command -v osslsigncode >/dev/null; then
    echo "collect-release.sh: osslsigncode not found: the Windows files' signatures cannot be checked for a timestamp" >&2
    exit 1
  fi
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  for zip in "${zips[@]}"; do
    python3 - "$zip" "$unpacked/$(basename "$zip")" <<'PYTHON'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for name in archive.namelist():
        if name.lower().endswith((".exe", ".dll")):
            target = os.path.join(sys.argv[2], *[part for part in name.split("/") if part not in ("", ".", "..")])
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as out:
                out.write(archive.read(name))
PYTHON
  done
  while IFS= read -r -d '' file; do programs+=("$file"); done < <(find "$unpacked" -type f -print0)
  lacking=$(untimestamped "${programs[@]}")
  lacking=${lacking//"$unpacked/"/}
  if [ -n "$lacking" ]; then
    echo "collect-release.sh: signed without a timestamp, so the signature ends with its certificate (configure" \
         "the release with VELMORA_SIGN_TIMESTAMP_URL): ${lacking//$'\n'/, }" >&2
    exit 1
  fi
fi
rm -rf "$folder"
mkdir -p "$folder"
cp "${files[@]}" "$folder"/
names=()
for file in "${files[@]}"; do names+=("$(basename "$file")"); done
(cd "$folder" && sha256sum -- "${names[@]}" > SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "$folder:"
cat "$folder/SHA256SUMS"
setups=()
for file in "${files[@]}"; do
  case "$(basename "$file")" in velmora-desktop-*-setup.exe) setups+=("$file") ;; esac
done
if [ ${#setups[@]} -eq 1 ]; then
  feed_url=$(cat build/windows-release/update-feed-url.txt 2>/dev/null || true)
  if [ -z "$feed_url" ]; then
    echo "collect-release.sh: build/windows-release/update-feed-url.txt is missing (configure the Windows build): no update feed is written"
  else
    setup=$(basename "${setups[0]}")
    version=${setup#velmora-desktop-}
    version=${version%-setup.exe}
    scripts/sign-feed.sh "$version" "${feed_url%/*}/$setup" "$(sha256sum < "${setups[0]}" | cut -c1-64)" \
      "$folder/$(basename "$feed_url")"
  fi
fi
debs=()
for file in "${files[@]}"; do
  case "$file" in *.deb) debs+=("$file") ;; esac
done
if [ ${#debs[@]} -gt 0 ]; then
  scripts/apt-repository.sh "$folder/apt" "${debs[@]}"
fi
