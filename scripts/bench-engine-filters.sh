#!/usr/bin/env bash
# Times the codec engine's IIR filter, convolution and correlation
# primitives per slot under Wine, and the same convolution and correlation
# outputs natively with VOLK's dot product (one call per output, the fastest
# implementation this machine runs), and prints both with their ratios. The
# IIR row has no VOLK counterpart and shows the slot ratio only. Uses the
# built tree in $BUILD_DIR (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$BUILD_DIR" --target codec_engine_filter_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_filter_bench.exe" >"$work/engine"
cc -O2 -o "$work/volk_filters" "$ROOT/tests/benchmarks/native/volk_filters.c" -lvolk
"$work/volk_filters" >"$work/volk"

echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
grep '^#' "$work/engine" | sed 's/^# //'
echo "VOLK $(pkg-config --modversion volk 2>/dev/null || echo '?'), native $(uname -m)"
echo
awk '
  BEGIN { split("Generic Sse2 Sse3 Ssse3 Sse41 Avx", slots, " ") }
  FNR == NR && $1 == "result" { volk[$2] = $4; impl[$2] = $5; next }
  $1 == "result" {
    if (!($2 in seen)) { seen[$2] = 1; order[++count] = $2 }
    time[$2 " " $3] = $4
  }
  END {
    printf "%-15s", "row"
    for (s = 1; s <= 6; ++s) printf " %8s", slots[s]
    printf " %8s %10s %9s  %s\n", "volk", "best/volk", "Gen/Avx", "volk impl"
    for (i = 1; i <= count; ++i) {
      row = order[i]; best = 0
      printf "%-15s", row
      for (s = 1; s <= 6; ++s) {
        t = time[row " " slots[s]]
        if (t == "") { printf " %8s", "-"; continue }
        t += 0
        printf " %8.1f", t
        if (best == 0 || t < best) best = t
      }
      generic = time[row " Generic"]; avx = time[row " Avx"]
      ratio = avx == "" ? "-" : sprintf("%.2f", generic / avx)
      if (row in volk)
        printf " %8.1f %10.2f %9s  %s\n", volk[row], best / volk[row], ratio, impl[row]
      else
        printf " %8s %10s %9s\n", "-", "-", ratio
    }
  }' "$work/volk" "$work/engine"
echo
echo "ns per call; best/volk below 1 means the engine's best slot is faster."
