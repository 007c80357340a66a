#!/usr/bin/env bash
# make-pki.sh OUT_DIR LEAF=SAN[,SAN…] …
# Writes a development CA (ca.crt, ca.key) into OUT_DIR unless one is there, and for each
# LEAF a server certificate LEAF.crt/LEAF.key signed by it whose subject alternative names
# are the SANs (DNS names; dotted quads become IP entries). Keys are EC P-256.
set -euo pipefail
out=${1:?usage: make-pki.sh OUT_DIR LEAF=SAN[,SAN...] ...}
shift
mkdir -p "$out"
umask 077
if [[ ! -s $out/ca.crt || ! -s $out/ca.key ]]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 825 \
    -subj "/CN=Tavrel EPG development CA" -keyout "$out/ca.key" -out "$out/ca.crt" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
fi
for spec in "$@"; do
  leaf=${spec%%=*}
  sans=""
  IFS=, read -ra names <<<"${spec#*=}"
  for n in "${names[@]}"; do
    if [[ $n =~ ^[0-9.]+$ ]]; then sans+="IP:$n,"; else sans+="DNS:$n,"; fi
  done
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=${names[0]}" \
    -keyout "$out/$leaf.key" -out "$out/$leaf.csr" 2>/dev/null
  openssl x509 -req -in "$out/$leaf.csr" -CA "$out/ca.crt" -CAkey "$out/ca.key" -CAcreateserial \
    -days 825 -out "$out/$leaf.crt" \
    -extfile <(printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "${sans%,}") 2>/dev/null
  rm -f "$out/$leaf.csr"
done
chmod 644 "$out"/*.crt
