#!/usr/bin/env bash
# Times G.726 encoding plus decoding per 10 ms frame at each rate on the same
# espeak-ng speech: the engine's coder through its "DSP_G726" adapter in every
# slot and the call layer's G.726, both under Wine in one program, and
# spandsp natively; prints microseconds per frame, each slot against
# spandsp, and the architecture. Uses the built tree in $BUILD_DIR (default:
# build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

espeak-ng -w "$work/speech.wav" "The quick brown fox jumps over the lazy dog. \
Seven silver swans swam silently seaward, and nobody noticed. \
A large size in stockings is hard to sell."
sox "$work/speech.wav" -r 8000 -c 1 -b 16 -e signed-integer -L -t raw "$work/speech.raw"

cmake --build "$BUILD_DIR" --target codec_engine_g726_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_g726_bench.exe" <"$work/speech.raw" >"$work/engine"
cc -O2 -o "$work/spandsp_g726" "$ROOT/tests/benchmarks/native/spandsp_g726.c" -lspandsp
"$work/spandsp_g726" <"$work/speech.raw" >"$work/spandsp"

echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "engine and call layer: $(file -b "$BUILD_DIR/tests/codec_engine_g726_bench.exe" | cut -d, -f1) under Wine;" \
  "spandsp $(dpkg-query -W -f='${Version}' libspandsp-dev 2>/dev/null || echo '?'), native $(uname -m)"
echo
awk '
  $1 == "result" {
    if (!($2 in seen)) { seen[$2] = 1; order[++count] = $2 }
    time[$2 " " $3] = $4
  }
  END {
    split("16000 24000 32000 40000", rates, " ")
    printf "%-10s", "coder"
    for (r = 1; r <= 4; ++r) printf " %9s", rates[r]
    for (r = 1; r <= 4; ++r) printf " %9s", "/sp" rates[r] / 1000
    printf "\n"
    for (i = 1; i <= count; ++i) {
      c = order[i]
      printf "%-10s", c
      for (r = 1; r <= 4; ++r) printf " %9.2f", time[c " " rates[r]]
      for (r = 1; r <= 4; ++r) printf " %9.2f", time[c " " rates[r]] / time["spandsp " rates[r]]
      printf "\n"
    }
  }' "$work/engine" "$work/spandsp"
echo "us per 10 ms frame (encode + decode); /spNN = time over spandsp's at NN kbit/s (below 1: faster)."
