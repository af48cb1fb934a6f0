#!/usr/bin/env bash
# Times the codec engine's G.729 analysis primitives per slot under Wine on
# espeak-ng speech, and bcg729's whole encoder natively on the same speech;
# prints ns per call, the Generic/Avx ratio per row, and the primitives of
# one 8 kbit/s frame against bcg729's encode time per 10 ms frame. Uses the
# built tree in $BUILD_DIR (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$ROOT/scripts/bench-speech.sh"
make_speech "$work"

cmake --build "$BUILD_DIR" --target codec_engine_g729_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_g729_bench.exe" <"$work/speech.raw" >"$work/engine"
cc -O2 -o "$work/bcg729_encode" "$ROOT/tests/benchmarks/native/bcg729_encode.c" -lbcg729
"$work/bcg729_encode" <"$work/speech.raw" >"$work/bcg729"

echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
grep '^#' "$work/engine" | sed 's/^# //'
echo "bcg729 $(dpkg-query -W -f='${Version}' libbcg729-dev 2>/dev/null || echo '?'), native $(uname -m)"
echo
awk '
  BEGIN { split("Generic Sse2 Sse3 Ssse3 Sse41 Avx", slots, " ") }
  FNR == NR { bcg = $2; next }
  $1 == "result" {
    if (!($2 in seen)) { seen[$2] = 1; order[++count] = $2 }
    time[$2 " " $3] = $4
  }
  $1 == "frame" { frame[$2] = $3 }
  END {
    printf "%-20s", "row"
    for (s = 1; s <= 6; ++s) printf " %9s", slots[s]
    printf " %9s\n", "Gen/Avx"
    for (i = 1; i <= count; ++i) {
      row = order[i]
      printf "%-20s", row
      for (s = 1; s <= 6; ++s) {
        t = time[row " " slots[s]]
        printf " %9s", t == "" ? "-" : sprintf("%.1f", t)
      }
      avx = time[row " Avx"]
      printf " %9s\n", avx == "" ? "-" : sprintf("%.2f", time[row " Generic"] / avx)
    }
    printf "\n%-20s", "frame (8 kbit/s)"
    for (s = 1; s <= 6; ++s) printf " %9s", frame[slots[s]] == "" ? "-" : sprintf("%.0f", frame[slots[s]])
    printf "\n%-20s", "frame / bcg729"
    for (s = 1; s <= 6; ++s) printf " %9s", frame[slots[s]] == "" ? "-" : sprintf("%.3f", frame[slots[s]] / bcg)
    printf "\n\nbcg729 encoder: %.0f ns per 10 ms frame (native)\n", bcg
  }' "$work/bcg729" "$work/engine"
echo "ns per call; the frame row weighs each primitive by its calls in one encoded and decoded 8 kbit/s frame."
