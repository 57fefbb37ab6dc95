#!/usr/bin/env bash
# The feeds that scripts/sign-feed.sh signs, made afresh for each run (so
# that their validity starts now), for update_signature_test.cpp: with the
# test program's own keys (KEYS/current.pem, KEYS/successor.pem) and with
# another key made here.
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
for key in "$keys/current.pem" "$keys/successor.pem" "$folder/other.pem"; do
  name=$(basename "$key" .pem)
  VELMORA_UPDATE_SIGNING_KEY=$key "$sign" --public-key > "$folder/$name.key"
  VELMORA_UPDATE_SIGNING_KEY=$key "$sign" 1.0.1 \
    https://app.velmora.ir/desktop/windows/velmora-desktop-1.0.1-setup.exe \
    00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff "$folder/$name.json"
done
