#!/usr/bin/env bash
# A throwaway code-signing CA for the setup tests, made in the build folder
# (never committed): FOLDER/ca.pem, and two code-signing leaves of it:
#   microsoft.pem + microsoft.key   subject "Microsoft Corporation" (stands in
#                                   for the signer of Microsoft's bootstrapper)
#   publisher.p12                   the publisher's key (PKCS#12, encrypted with
#                                   the random password in FILE password)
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
leaf publisher "/O=Corvane/CN=Corvane"
openssl rand -hex 16 > password
openssl pkcs12 -export -inkey publisher.key -in publisher.pem -certfile ca.pem -out publisher.p12 \
  -passout file:password
rm -f publisher.key leaf.ext ca.srl
