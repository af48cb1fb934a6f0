#!/usr/bin/env bash
# Times encode plus decode per 10 ms of speech: G.726 at each rate and GSM
# 06.10, the media path's own transcoders under Wine beside spandsp's G.726
# and libgsm run natively, and prints the ratio native / ours (1 or more: ours
# is at least as fast). Builds what it runs; BUILD_DIR picks the tree.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
out=$BUILD_DIR/codec-bench

"$ROOT/tests/tel/codec/native/native.sh" build "$out"
"$ROOT/tests/tel/codec/native/native.sh" speech "$out"
cmake --build "$BUILD_DIR" --target tel_codec_bench >/dev/null
exe=$BUILD_DIR/tests/tel_codec_bench.exe

case $("$ROOT/scripts/wine-run.sh" --loader "$exe") in
  wine32) ours_arch="i686 under wine32" ;;
  *) ours_arch="x86_64 under wine64" ;;
esac
echo "codec bench: ours $ours_arch, native $(uname -m); nanoseconds per 10 ms of audio, encode plus decode"

declare -A native ours
while read -r name ns; do native[$name]=$ns; done < <("$out/codec_native" bench "$out/speech.raw")
while read -r name ns; do ours[$name]=$ns; done < <("$ROOT/scripts/wine-run.sh" "$exe" "Z:$out/speech.raw" | tr -d '\r')

printf '%-10s %12s %12s %8s\n' codec ours native ratio
for name in g726-16 g726-24 g726-32 g726-40 gsm; do
  printf '%-10s %12s %12s %8s\n' "$name" "${ours[$name]}" "${native[$name]}" \
    "$(awk -v o="${ours[$name]}" -v n="${native[$name]}" 'BEGIN { printf "%.2f", n / o }')"
done
