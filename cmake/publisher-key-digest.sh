#!/bin/sh
# Prints the SHA-256 (lowercase hex) of a code-signing certificate's public
# key, DER-encoded SubjectPublicKeyInfo: the digest the Windows program
# compares a setup's signer with (VELMORA_PUBLISHER_KEY_SHA256).
# Usage: publisher-key-digest.sh --cert FILE            (PEM or DER; the first certificate)
#        publisher-key-digest.sh --pkcs12 FILE [ENV]    (its password in the environment variable ENV)
set -eu
kind=$1 file=$2
case $kind in
  --cert)
    certificate=$(openssl x509 -in "$file" 2>/dev/null || openssl x509 -inform DER -in "$file") ;;
  --pkcs12)
    if [ -n "${3:-}" ] && [ -n "$(printenv "$3" || true)" ]; then password="env:$3"; else password="pass:"; fi
    certificate=$(openssl pkcs12 -in "$file" -nokeys -clcerts -passin "$password") ;;
  *) echo "usage: $0 --cert FILE | --pkcs12 FILE [PASSWORD_VARIABLE]" >&2; exit 2 ;;
esac
# A pipeline's failure would go unseen: each step is checked, since the digest
# of nothing is a well-formed digest too.
key=$(printf '%s\n' "$certificate" | openssl x509 -noout -pubkey)
[ -n "$key" ] || { echo "$0: no certificate in $file" >&2; exit 1; }
digest=$(printf '%s\n' "$key" | openssl pkey -pubin -outform DER | openssl dgst -sha256 -r | cut -d' ' -f1)
printf '%s\n' "$digest"
