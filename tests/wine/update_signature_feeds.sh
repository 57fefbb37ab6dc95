#!/usr/bin/env bash
# The feeds that scripts/sign-feed.sh signs, made afresh for each run (so
# that their validity starts now), for update_signature_test.cpp: with the
# test program's own keys (KEYS/current.pem, KEYS/successor.pem) and with
# another key made here. Each feed names a version of its own, so that no two
# contents are alike even when all three are signed within one second.
#   current.key, successor.key, other.key     base64 public points (--public-key)
#   current.json, successor.json, other.json  feeds signed by that key
# Usage: update_signature_feeds.sh SIGN_FEED_SCRIPT KEYS FOLDER
set -euo pipefail
sign=$1
keys=$2
folder=$3
rm -rf "$folder"
mkdir -p "$folder"
openssl ecparam -name prime256v1 -genkey -noout -out "$folder/other.pem"
for entry in current:1.0.1 successor:1.0.2 other:1.0.3; do
  name=${entry%%:*}
  version=${entry#*:}
  key=$keys/$name.pem
  [ "$name" = other ] && key=$folder/other.pem
  VELMORA_UPDATE_SIGNING_KEY=$key "$sign" --public-key > "$folder/$name.key"
  VELMORA_UPDATE_SIGNING_KEY=$key "$sign" "$version" \
    "https://app.velmora.ir/desktop/windows/velmora-desktop-$version-setup.exe" \
    00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff "$folder/$name.json"
done
