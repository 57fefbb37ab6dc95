#!/usr/bin/env bash
# Writes the Windows program's signed update feed (latest.json): the feed's
# JSON, valid for a number of days, inside an envelope with its ECDSA P-256
# signature (src/framework/win32/update/signed_feed.h):
#   {"signed": "<base64 of the feed's JSON bytes>", "key": "<key id>",
#    "signature": "<base64 of r || s>"}
# where the feed's JSON is
#   {"version": "1.0.1", "url": "https://…/velmora-desktop-1.0.1-setup.exe",
#    "sha256": "<64 hex digits>", "issued": "2026-12-14T00:00:00Z",
#    "expires": "2026-12-28T00:00:00Z"}
# and the key id is the first 16 hexadecimal digits of the SHA-256 of the
# public key's uncompressed point.
# Usage: scripts/sign-feed.sh VERSION URL SHA256 OUTPUT
#        scripts/sign-feed.sh --public-key
#   --public-key prints the key's public part as the build option
#   VELMORA_UPDATE_KEYS takes it (base64 of the uncompressed point).
#
# The key comes from the environment, never from the command line:
#   VELMORA_UPDATE_SIGNING_KEY  the path of the update key's PEM file (a P-256
#       private key, e.g. `openssl ecparam -name prime256v1 -genkey -noout`);
#       kept apart from the Authenticode certificate.
#   VELMORA_UPDATE_SIGNING_PASSPHRASE  its passphrase, if it has one; handed
#       to openssl through a pipe.
#
# The feed is issued when it is signed (this host's clock, UTC) and expires
# VELMORA_UPDATE_FEED_VALID_DAYS days (14 when unset, at most 90) later: the
# program refuses it from then on, so an old feed that someone captured
# cannot keep installed copies on an old version for longer, and refuses a
# feed issued before the last one it accepted. The service must sign and
# publish it again within that time, new release or not. (The program also
# refuses a feed valid for more than 90 days, or issued more than an hour
# ahead of its clock: sign on a host whose clock is right.)
#
# Without VELMORA_UPDATE_SIGNING_KEY one line says so and no feed is written.
set -euo pipefail
prefix="sign-feed.sh:"
# DER prefix of a P-256 SubjectPublicKeyInfo; the 65-byte point follows.
spki_prefix=3059301306072a8648ce3d020106082a8648ce3d030107034200

if [ "${1:-}" = --public-key ] && [ $# -eq 1 ]; then
  mode=public
elif [ $# -eq 4 ]; then
  mode=sign
  version=$1 url=$2 sha256=$3 output=$4
else
  echo "usage: sign-feed.sh VERSION URL SHA256 OUTPUT | sign-feed.sh --public-key" >&2
  exit 2
fi

if [ $mode = sign ]; then
  if ! [[ $version =~ ^(0|[1-9][0-9]{0,4})(\.(0|[1-9][0-9]{0,4})){2,3}$ ]]; then
    echo "$prefix VERSION must be of the form 1.2.3 or 1.2.3.4" >&2
    exit 2
  fi
  # No character that JSON would have to escape.
  if ! [[ $url =~ ^https://[A-Za-z0-9._~:/?#@!\$\&\'()*+,\;=%-]+$ ]]; then
    echo "$prefix URL must be an https address of plain characters" >&2
    exit 2
  fi
  if ! [[ $sha256 =~ ^[0-9a-f]{64}$ ]]; then
    echo "$prefix SHA256 must be 64 lowercase hexadecimal digits" >&2
    exit 2
  fi
  valid_days=${VELMORA_UPDATE_FEED_VALID_DAYS:-14}
  if ! [[ $valid_days =~ ^[1-9][0-9]?$ ]] || [ "$valid_days" -gt 90 ]; then
    echo "$prefix VELMORA_UPDATE_FEED_VALID_DAYS must be a whole number of days from 1 to 90" >&2
    exit 2
  fi
fi

if [ -z "${VELMORA_UPDATE_SIGNING_KEY:-}" ]; then
  if [ $mode = sign ]; then
    echo "$prefix VELMORA_UPDATE_SIGNING_KEY is not set: the update feed is not signed, and no feed is written"
    exit 0
  fi
  echo "$prefix VELMORA_UPDATE_SIGNING_KEY is not set" >&2
  exit 2
fi
for tool in openssl python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$prefix $tool not found" >&2
    exit 1
  fi
done
key=$VELMORA_UPDATE_SIGNING_KEY
if [ ! -f "$key" ]; then
  echo "$prefix VELMORA_UPDATE_SIGNING_KEY names no file" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# `openssl COMMAND ARGS...` with the key; its passphrase, if any, through a pipe.
with_key() {
  local command=$1
  shift
  if [ -n "${VELMORA_UPDATE_SIGNING_PASSPHRASE:-}" ]; then
    openssl "$command" -passin fd:3 "$@" 3< <(printf '%s' "$VELMORA_UPDATE_SIGNING_PASSPHRASE")
  else
    openssl "$command" -passin pass: "$@" </dev/null
  fi
}

if ! with_key pkey -in "$key" -pubout -outform DER -out "$work/public.der" 2>/dev/null; then
  echo "$prefix VELMORA_UPDATE_SIGNING_KEY's file holds no private key openssl can read (or its passphrase is wrong)" >&2
  exit 1
fi
spki=$(od -An -v -tx1 "$work/public.der" | tr -d ' \n')
if [ ${#spki} -ne 182 ] || [ "${spki:0:52}" != "$spki_prefix" ]; then
  echo "$prefix VELMORA_UPDATE_SIGNING_KEY is not a P-256 key" >&2
  exit 1
fi
tail -c 65 "$work/public.der" > "$work/point"
if [ $mode = public ]; then
  base64 -w0 "$work/point"
  echo
  exit 0
fi

key_id=$(sha256sum "$work/point" | cut -c1-16)
now=$(date -u +%s)
issued=$(date -u -d "@$now" +%Y-%m-%dT%H:%M:%SZ)
expires=$(date -u -d "@$((now + valid_days * 86400))" +%Y-%m-%dT%H:%M:%SZ)
printf '{"version": "%s", "url": "%s", "sha256": "%s", "issued": "%s", "expires": "%s"}\n' \
  "$version" "$url" "$sha256" "$issued" "$expires" > "$work/feed.json"
with_key dgst -sha256 -sign "$key" -out "$work/signature.der" "$work/feed.json"
# Our own signature must verify with the public part before it is published.
openssl pkey -pubin -inform DER -in "$work/public.der" -out "$work/public.pem"
if ! openssl dgst -sha256 -verify "$work/public.pem" -signature "$work/signature.der" "$work/feed.json" >/dev/null; then
  echo "$prefix the signature does not verify with the key's public part" >&2
  exit 1
fi
# openssl writes the DER SEQUENCE of the INTEGERs r and s; the program takes
# them as 32 big-endian bytes each.
python3 - "$work" "$key_id" > "$work/latest.json" <<'PYTHON'
import base64, sys
work, key_id = sys.argv[1:3]
der = open(f"{work}/signature.der", "rb").read()
def length(at):
    if der[at] < 0x80:
        return der[at], at + 1
    count = der[at] & 0x7F
    return int.from_bytes(der[at + 1:at + 1 + count], "big"), at + 1 + count
assert der[0] == 0x30
_, at = length(1)
numbers = []
for _ in range(2):
    assert der[at] == 0x02
    size, at = length(at + 1)
    numbers.append(int.from_bytes(der[at:at + size], "big"))
    at += size
assert at == len(der)
signature = b"".join(n.to_bytes(32, "big") for n in numbers)
content = base64.b64encode(open(f"{work}/feed.json", "rb").read()).decode()
print(f'{{"signed": "{content}",\n "key": "{key_id}",\n "signature": "{base64.b64encode(signature).decode()}"}}')
PYTHON
mkdir -p "$(dirname "$output")"
mv "$work/latest.json" "$output"
chmod 644 "$output"
echo "$output: version $version, signed by update key $key_id, issued $issued, expires $expires"
