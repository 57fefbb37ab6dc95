#!/usr/bin/env bash
# Lays out a flat apt repository of Debian packages, as the service publishes
# it for `deb [signed-by=…] https://<host>/<path> ./`:
#   *.deb                        the packages
#   Packages, Packages.gz        their index (apt-ftparchive)
#   Release                      the index files' sizes and MD5/SHA-1/SHA-256/SHA-512,
#                                its Date and a Valid-Until after it
#   InRelease, Release.gpg       Release signed in line and detached
#   velmora-archive-keyring.gpg  the signing key's public part, a binary keyring
#                                for `signed-by`
# Usage: scripts/apt-repository.sh FOLDER DEB...   (FOLDER is emptied first)
#
# The signing key comes from the environment, never from the command line:
#   VELMORA_APT_SIGNING_KEY  either the path of an armored secret key file
#       (`gpg --armor --export-secret-keys`; it is imported into a GnuPG home
#       of this run's own, deleted afterwards) or a key id or fingerprint in
#       the caller's GnuPG home ($GNUPGHOME, else ~/.gnupg).
#   VELMORA_APT_SIGNING_PASSPHRASE  the key's passphrase, if it has one and no
#       agent holds it; handed to gpg through a pipe.
#
# Release is valid for VELMORA_APT_VALID_DAYS days (14 when unset, at most
# 90): apt refuses it once that has passed, so a captured old index cannot
# be served to a machine for ever in place of a newer one. The repository
# must be signed and published again within that time, new release or not.
#
# The signing key must outlive that time by a margin (key_margin_days): a
# key that expires while an index it signed is still served stops every
# machine's `apt update` for this source, and machines renew the key only
# by upgrading the package, which ships the repository's keyring. Renew
# (extend) the key, publish a package that carries it, then sign with it.
#
# Without VELMORA_APT_SIGNING_KEY one line says so and only the unsigned
# parts are laid out (packages, Packages, Release): apt refuses such a
# repository, so it is for inspection, never for publishing.
set -euo pipefail
keyring_name=velmora-archive-keyring.gpg
key_margin_days=30

if [ $# -lt 2 ]; then
  echo "usage: apt-repository.sh FOLDER DEB..." >&2
  exit 2
fi
folder=$1
shift
valid_days=${VELMORA_APT_VALID_DAYS:-14}
if ! [[ $valid_days =~ ^[1-9][0-9]?$ ]] || [ "$valid_days" -gt 90 ]; then
  echo "apt-repository.sh: VELMORA_APT_VALID_DAYS must be a whole number of days from 1 to 90" >&2
  exit 2
fi
for tool in apt-ftparchive dpkg-deb gpg gpgv; do
  if ! command -v "$tool" >/dev/null; then
    echo "apt-repository.sh: $tool not found (scripts/install-deps.sh linux)" >&2
    exit 1
  fi
done
architectures=()
for deb in "$@"; do
  if ! architecture=$(dpkg-deb --field "$deb" Architecture 2>/dev/null); then
    echo "apt-repository.sh: $deb is not a Debian package" >&2
    exit 1
  fi
  architectures+=("$architecture")
done
maintainer=$(dpkg-deb --field "$1" Maintainer)
label=$(dpkg-deb --field "$1" Package)

rm -rf "$folder"
mkdir -p "$folder"
cp -- "$@" "$folder"/
cd "$folder"
# Paths in Packages are relative to the folder, as a flat repository needs.
apt-ftparchive packages . > Packages
gzip -9n < Packages > Packages.gz
# Release is written beside the folder first, so that it does not list itself.
release=$(mktemp)
trap 'rm -f "$release"' EXIT
apt-ftparchive \
  -o APT::FTPArchive::Release::Origin="${maintainer%% <*}" \
  -o APT::FTPArchive::Release::Label="$label" \
  -o APT::FTPArchive::Release::Architectures="$(printf '%s\n' "${architectures[@]}" | sort -u | tr '\n' ' ' | sed 's/ $//')" \
  -o APT::FTPArchive::Release::Description="$label packages" \
  -o APT::FTPArchive::Release::ValidTime=$((valid_days * 86400)) \
  release . > "$release"
mv "$release" Release
chmod 644 Release

if [ -z "${VELMORA_APT_SIGNING_KEY:-}" ]; then
  echo "apt-repository.sh: VELMORA_APT_SIGNING_KEY is not set: $folder is unsigned (no InRelease, Release.gpg or keyring) and apt will refuse it"
  exit 0
fi

gpg_args=(--batch --quiet --no-tty --no-auto-check-trustdb)
key=$VELMORA_APT_SIGNING_KEY
if [ -f "$key" ]; then
  home=$(mktemp -d)
  trap 'rm -f "$release"; gpgconf --homedir "$home" --kill gpg-agent 2>/dev/null || true; rm -rf "$home"' EXIT
  gpg_args+=(--homedir "$home")
  if ! gpg "${gpg_args[@]}" --import "$key" 2>/dev/null; then
    echo "apt-repository.sh: VELMORA_APT_SIGNING_KEY's file holds no key gpg can import" >&2
    exit 1
  fi
  mapfile -t keys < <(gpg "${gpg_args[@]}" --with-colons --list-secret-keys | awk -F: '$1 == "sec" { primary = 1 } $1 == "fpr" && primary { print $10; primary = 0 }')
  if [ ${#keys[@]} -ne 1 ]; then
    echo "apt-repository.sh: want one secret key in VELMORA_APT_SIGNING_KEY's file, found ${#keys[@]}" >&2
    exit 1
  fi
  key=${keys[0]}
elif ! gpg "${gpg_args[@]}" --list-secret-keys -- "$key" >/dev/null 2>&1; then
  echo "apt-repository.sh: VELMORA_APT_SIGNING_KEY names neither a file nor a secret key in the GnuPG home" >&2
  exit 1
fi

sign() {
  if [ -n "${VELMORA_APT_SIGNING_PASSPHRASE:-}" ]; then
    gpg "${gpg_args[@]}" --pinentry-mode loopback --passphrase-fd 3 "$@" \
      3< <(printf '%s' "$VELMORA_APT_SIGNING_PASSPHRASE")
  else
    gpg "${gpg_args[@]}" "$@"
  fi
}
sign --local-user "$key" --digest-algo SHA512 --clearsign --output InRelease Release
sign --local-user "$key" --digest-algo SHA512 --armor --detach-sign --output Release.gpg Release
gpg "${gpg_args[@]}" --export-options export-minimal --export "$key" > "$keyring_name"
chmod 644 InRelease Release.gpg "$keyring_name"

# Both signatures must verify with the keyring handed out, as apt checks them.
if ! status=$(gpgv --status-fd 1 --keyring "./$keyring_name" InRelease 2>/dev/null) \
   || ! gpgv --keyring "./$keyring_name" Release.gpg Release 2>/dev/null; then
  echo "apt-repository.sh: the signatures do not verify with $keyring_name" >&2
  exit 1
fi

# The (sub)key that made the signature, and when it or its primary key
# expires: neither may come before the index's validity and the margin.
signing=$(awk '$2 == "VALIDSIG" { print $3; exit }' <<<"$status")
needed=$(( $(date +%s) + (valid_days + key_margin_days) * 86400 ))
expiry=$(gpg "${gpg_args[@]}" --with-colons --fixed-list-mode --list-keys -- "$key" | awk -F: -v signing="$signing" '
  $1 == "pub" { primary = $7 }
  $1 == "pub" || $1 == "sub" { pending = $7 }
  $1 == "fpr" && $10 == signing { own = pending }
  END {
    soonest = ""
    if (primary != "") soonest = primary
    if (own != "" && (soonest == "" || own + 0 < soonest + 0)) soonest = own
    print soonest
  }')
if [ -n "$expiry" ] && [ "$expiry" -lt "$needed" ]; then
  rm -f InRelease Release.gpg "$keyring_name"
  echo "apt-repository.sh: the signing key expires on $(date -u -d "@$expiry" +%Y-%m-%d), before the index's $valid_days days of validity and a margin of $key_margin_days days have passed: renew the key (gpg --quick-set-expire), ship the renewed keyring in a package, then sign again" >&2
  exit 1
fi
echo "$folder: signed by $(gpg "${gpg_args[@]}" --with-colons --fingerprint -- "$key" | awk -F: '$1 == "fpr" { print $10; exit }')"
