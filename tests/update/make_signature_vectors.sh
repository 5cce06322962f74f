#!/bin/sh
# Makes the signature test vectors with openssl: a P-256 key pair, descriptions signed by it
# (DER, as `openssl dgst -sha256 -sign` writes it) with the r and s that openssl itself reads out
# of each signature, and keys the program must refuse.
#
#   make_signature_vectors.sh <folder>
set -eu
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
hex() { od -An -v -tx1 | tr -d ' \n'; }

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out key.pem 2>/dev/null
openssl pkey -in key.pem -pubout -out pub.pem
openssl pkey -pubin -in pub.pem -outform DER | tail -c 64 | hex >pub.hex
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out other.pem 2>/dev/null
openssl pkey -in other.pem -pubout -out other_pub.pem
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out p384.pem 2>/dev/null
openssl pkey -in p384.pem -pubout -out p384_pub.pem
openssl ec -in key.pem -pubout -conv_form compressed -out compressed_pub.pem 2>/dev/null

# Enough signatures that some have r or s with the high bit set (a leading zero in DER).
i=1
while [ $i -le 32 ]; do
  printf 'Ver=2.0.%d.0\r\nUrl=http://update.zarnik.example/v%d/Quorvel.exe\r\nHash=%032d\r\nSha256=%064d\r\nSize=%d\r\n' \
    $i $i $i $i $((1000 + i)) >msg_$i.bin
  openssl dgst -sha256 -sign key.pem -out sig_$i.der msg_$i.bin
  # r and s as openssl reads them, each written out to 32 bytes.
  openssl asn1parse -inform DER -in sig_$i.der |
    sed -n 's/.*INTEGER *:\([0-9A-F]*\).*/\1/p' |
    while read -r n; do printf '%064s' "$n" | tr ' A-F' '0a-f'; done >raw_$i.hex
  openssl dgst -sha256 -r msg_$i.bin | cut -c1-64 >msg_$i.sha256
  i=$((i + 1))
done
