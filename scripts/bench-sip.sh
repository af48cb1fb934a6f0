#!/usr/bin/env bash
# Messages parsed per second on one core, each read whole (headers and SDP
# body): a REGISTER with credentials, an INVITE with SDP and a 200 OK with
# SDP. Ours under Wine (the reading alone, and reading into a new message
# object each time as the transport threads do) beside libosip2 run natively
# (osip_message_parse and sdp_message_parse of the body), with the ratio
# ours / libosip2 (1 or more: ours is at least as fast). Builds what it runs;
# BUILD_DIR picks the tree.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
out=$BUILD_DIR/sip-reference
messages=$ROOT/tests/benchmarks/tel/sip/messages

"$ROOT/tests/tel/sip/native/native.sh" build "$out"
cmake --build "$BUILD_DIR" --target tel_sip_bench >/dev/null
exe=$BUILD_DIR/tests/tel_sip_bench.exe

case $("$ROOT/scripts/wine-run.sh" --loader "$exe") in
  wine32) ours_arch="i686 under wine32" ;;
  *) ours_arch="x86_64 under wine64" ;;
esac
echo "sip bench: ours $ours_arch, libosip2 native $(uname -m); messages per second"

declare -A native read fresh
while read -r name rate; do native[$name]=$rate; done < <("$out/sip_reference" bench "$messages")
while read -r name r f; do read[$name]=$r; fresh[$name]=$f; done \
  < <("$ROOT/scripts/wine-run.sh" "$exe" "Z:$messages" | tr -d '\r')

printf '%-10s %12s %12s %12s %10s %10s\n' message ours-read ours-fresh libosip2 ratio-read ratio-fresh
for name in register invite ok; do
  printf '%-10s %12s %12s %12s %10s %10s\n' "$name" "${read[$name]}" "${fresh[$name]}" "${native[$name]}" \
    "$(awk -v o="${read[$name]}" -v n="${native[$name]}" 'BEGIN { printf "%.2f", o / n }')" \
    "$(awk -v o="${fresh[$name]}" -v n="${native[$name]}" 'BEGIN { printf "%.2f", o / n }')"
done
