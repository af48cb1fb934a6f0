#!/usr/bin/env bash
# Times the codec engine's transforms per slot under Wine and FFTW (single
# precision, a black box) natively on the same machine, and prints both with
# the ratios the goals name: slot 5 against slot 0 at order 7, and the best
# slot against FFTW. Uses the built tree in $BUILD_DIR (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$BUILD_DIR" --target codec_engine_fft_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_fft_bench.exe" >"$work/engine"
cc -O2 -o "$work/fftw_transforms" "$ROOT/tests/benchmarks/native/fftw_transforms.c" -lfftw3f
"$work/fftw_transforms" >"$work/fftw"

echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
grep '^#' "$work/engine" | sed 's/^# //'
echo "FFTW: $(dpkg-query -W -f='${Version}' libfftw3-dev 2>/dev/null), native $(uname -m)"
echo
awk '
  BEGIN { split("Generic Sse2 Sse3 Ssse3 Sse41 Avx", slots, " ") }
  $1 == "result" {
    if (!($2 in seen)) { seen[$2] = 1; order[++count] = $2 }
    time[$2 " " $3] = $4
  }
  END {
    printf "%-18s", "ns per call"
    for (s = 1; s <= 6; ++s) printf " %9s", slots[s]
    printf " %9s %9s %10s\n", "FFTW", "best", "best/FFTW"
    for (i = 1; i <= count; ++i) {
      c = order[i]; best = 0
      printf "%-18s", c
      for (s = 1; s <= 6; ++s) {
        if (!((c " " slots[s]) in time)) { printf " %9s", "-"; continue }
        t = time[c " " slots[s]] + 0
        printf " %9.1f", t
        if (best == 0 || t < best) best = t
      }
      f = (c " FFTW") in time ? time[c " FFTW"] + 0 : 0
      printf " %9s %9.1f %10s\n", f ? sprintf("%.1f", f) : "-", best, f ? sprintf("%.2f", best / f) : "-"
    }
    t = time["crosscorr-2000x1532-transform Avx"]; d = time["crosscorr-2000x1532-direct Avx"]
    if (t != "" && d != "") printf "cross-correlation 2000 x 1532 lags, Avx: direct / transform = %.2f\n", d / t
    g = time["complex-forward-7 Generic"]; a = time["complex-forward-7 Avx"]
    if (g != "" && a != "") printf "\ncomplex order 7: Generic / Avx = %.2f (goal: at least 4)\n", g / a
    g = time["real-forward-7 Generic"]; a = time["real-forward-7 Avx"]
    if (g != "" && a != "") printf "real order 7 forward: Generic / Avx = %.2f\n", g / a
  }' "$work/engine" "$work/fftw"
echo
echo "best/FFTW below 1.5 meets the goal (orders 6, 7, 10; complex 12, 14, 16 and Pack 10 to 16 through"
echo "the specification entries); spec-init-7 and the cross-correlation rows have no FFTW counterpart."
