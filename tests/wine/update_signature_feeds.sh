#!/usr/bin/env bash
# Throwaway update keys and the feeds that scripts/sign-feed.sh signs with
# them, made afresh for each run (so that their validity starts now), for
# update_signature_test.cpp:
#   current.key, successor.key, other.key  base64 public points (--public-key)
#   current.json, successor.json, other.json  feeds signed by that key
# Usage: update_signature_feeds.sh SIGN_FEED_SCRIPT FOLDER
set -euo pipefail
sign=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
for name in current successor other; do
  openssl ecparam -name prime256v1 -genkey -noout -out "$folder/$name.pem"
  VELMORA_UPDATE_SIGNING_KEY=$folder/$name.pem "$sign" --public-key > "$folder/$name.key"
  VELMORA_UPDATE_SIGNING_KEY=$folder/$name.pem "$sign" 1.0.1 \
    https://app.velmora.ir/desktop/windows/velmora-desktop-1.0.1-setup.exe \
    00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff "$folder/$name.json"
done
