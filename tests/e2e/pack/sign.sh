#!/usr/bin/env bash
# sign.sh PACKAGE DIR PACK: signs PACKAGE the way the README shows, with a
# code-signing certificate made here by openssl, into DIR/signed.exe; checks
# the signature with osslsigncode and that the package still reads as one.
set -euo pipefail
package=$1 dir=$2 pack=$3
fail() { echo "sign: $*" >&2; exit 1; }
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

# A self-made root and a code-signing certificate issued by it.
openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj "/CN=Moonvale Test Root" \
  -keyout root.key -out root.pem -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign" 2>/dev/null || fail "openssl could not make the root"
openssl req -newkey rsa:2048 -nodes -subj "/CN=Moonvale Test Signer" \
  -keyout signer.key -out signer.csr 2>/dev/null || fail "openssl could not make the request"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > ext.cnf
openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days 7 \
  -extfile ext.cnf -out signer.pem 2>/dev/null || fail "openssl could not issue the certificate"

osslsigncode sign -certs signer.pem -key signer.key -n "Night Sky" -h sha256 \
  -in "$package" -out signed.exe >/dev/null || fail "osslsigncode sign failed"
osslsigncode verify -CAfile root.pem signed.exe > verify.txt 2>&1 \
  || { cat verify.txt >&2; fail "osslsigncode does not verify the signed package"; }
grep -q "Signature verification: ok" verify.txt || { cat verify.txt >&2; fail "no 'Signature verification: ok'"; }

# The certificate table follows the payload: the package's own bytes are
# unchanged up to there, apart from the header's checksum and certificate
# table fields.
size=$(stat -c %s "$package")
[ "$(stat -c %s signed.exe)" -gt "$size" ] || fail "the signed package is not longer"
cmp -s <(head -c "$size" "$package" | tail -c +513) <(head -c "$size" signed.exe | tail -c +513) \
  || fail "the signature changed the package's bytes past its headers"

"$pack" list signed.exe > list.txt || fail "mvlf-pack list refuses the signed package"

# The package writer's own check must accept the signed package as well.
"$pack" verify signed.exe || fail "mvlf-pack verify refuses the signed package"
echo "sign: signed.exe verifies"
