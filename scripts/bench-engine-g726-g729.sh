#!/usr/bin/env bash
# Times the engine's codecs that no call selects, per 10 ms frame on the same
# espeak-ng speech: G.726 encoding plus decoding at each rate through the
# "DSP_G726" adapter in every slot and the call layer's G.726, both under
# Wine in one program, against spandsp natively; and the G.729 encoder in
# mode 0 (full search) beside mode 1 per slot under Wine, against bcg729's
# encoder natively. Prints microseconds per frame, the ratios and the
# architecture. Uses the built tree in $BUILD_DIR (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$ROOT/scripts/bench-speech.sh"
make_speech "$work"

cmake --build "$BUILD_DIR" --target codec_engine_g726_g729_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_g726_g729_bench.exe" <"$work/speech.raw" >"$work/engine"
cc -O2 -o "$work/spandsp_g726" "$ROOT/tests/benchmarks/native/spandsp_g726.c" -lspandsp
"$work/spandsp_g726" <"$work/speech.raw" >"$work/spandsp"
cc -O2 -o "$work/bcg729_encode" "$ROOT/tests/benchmarks/native/bcg729_encode.c" -lbcg729
"$work/bcg729_encode" <"$work/speech.raw" >"$work/bcg729"

echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "engine and call layer: $(file -b "$BUILD_DIR/tests/codec_engine_g726_g729_bench.exe" | cut -d, -f1) under Wine;" \
  "spandsp $(dpkg-query -W -f='${Version}' libspandsp-dev 2>/dev/null || echo '?')" \
  "and bcg729 $(dpkg-query -W -f='${Version}' libbcg729-dev 2>/dev/null || echo '?'), native $(uname -m)"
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
echo
awk '
  FNR == NR { bcg = $2 / 1000; next }
  $1 == "g729" { printf "%-10s mode 0 %8.2f us  mode 1 %8.2f us  mode 0/mode 1 %5.2f  mode 0/bcg729 %5.2f\n", $2, $3, $4, $3 / $4, $3 / bcg }
  END { printf "bcg729 encoder: %.2f us per 10 ms frame (native)\n", bcg }' "$work/bcg729" "$work/engine"
