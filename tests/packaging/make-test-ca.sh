#!/usr/bin/env bash
# A throwaway code-signing CA for the setup tests, made in the build folder
# (never committed): FOLDER/ca.pem, and two code-signing leaves of it:
#   microsoft.pem + microsoft.key   subject "Microsoft Corporation" (stands in
#                                   for the signer of Microsoft's bootstrapper);
#                                   the file holds the CA after the leaf, so
#                                   that its signatures carry the whole chain
#   publisher.p12                   the publisher's key (PKCS#12, encrypted with
#                                   the random password in FILE password)
#   publisher-expired.p12           the same key in a certificate whose
#                                   validity ended in 2021 (same password)
#   impostor.pem + impostor.key     the publisher's name on another key
# Usage: make-test-ca.sh FOLDER
set -euo pipefail
folder=$1
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
umask 077

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -sha256 \
  -subj "/O=Velmora Test/CN=Velmora Test Code Signing CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
cat > leaf.ext <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT
leaf() {  # name subject
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 -sha256 \
    -extfile leaf.ext -out "$1.pem" 2>/dev/null
  rm -f "$1.csr"
}
leaf microsoft "/C=US/ST=Washington/L=Redmond/O=Microsoft Corporation/CN=Microsoft Corporation"
cat ca.pem >> microsoft.pem
leaf publisher "/O=Corvane/CN=Corvane"
leaf impostor "/O=Corvane/CN=Corvane"
# `openssl x509` cannot date a certificate in the past; `openssl ca` can.
cat > expired.cnf <<'CNF'
[ca]
default_ca = expired
[expired]
database = index.txt
serial = serial
new_certs_dir = .
default_md = sha256
policy = any
unique_subject = no
[any]
organizationName = optional
commonName = supplied
CNF
: > index.txt
openssl rand -hex 8 > serial
openssl req -new -key publisher.key -subj "/O=Corvane/CN=Corvane" -out expired.csr 2>/dev/null
openssl ca -batch -config expired.cnf -cert ca.pem -keyfile ca.key -in expired.csr -notext \
  -startdate 20200101000000Z -enddate 20210101000000Z -extfile leaf.ext -out publisher-expired.pem 2>/dev/null
openssl rand -hex 16 > password
for name in publisher publisher-expired; do
  openssl pkcs12 -export -inkey publisher.key -in $name.pem -certfile ca.pem -out $name.p12 -passout file:password
done
rm -f publisher.key leaf.ext ca.srl expired.cnf expired.csr index.txt* serial* ./*[0-9A-F].pem
