#!/usr/bin/env bash
# The SIP tests' native side, on the host (not under Wine):
#   native.sh build OUTDIR       builds OUTDIR/sip_reference with the host compiler
#   native.sh check OUTDIR DIR   builds it and has libosip2 parse every DIR/*.sip
#   native.sh bench OUTDIR DIR   builds it and prints libosip2's parse rates
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command=${1:?usage: native.sh build|check|bench OUTDIR [DIR]}
out=${2:?usage: native.sh build|check|bench OUTDIR [DIR]}
mkdir -p "$out"

build() {
  local program=$out/sip_reference
  if [ ! -x "$program" ] || [ "$here/sip_reference.c" -nt "$program" ]; then
    cc -O2 -std=gnu11 -Wall -Wextra -o "$program.tmp" "$here/sip_reference.c" -losipparser2
    mv "$program.tmp" "$program"
  fi
}

case $command in
  build) build ;;
  check) build; "$out/sip_reference" check "${3:?missing DIR}" ;;
  bench) build; "$out/sip_reference" bench "${3:?missing DIR}" ;;
  *) echo "native.sh: unknown command $command" >&2; exit 2 ;;
esac
