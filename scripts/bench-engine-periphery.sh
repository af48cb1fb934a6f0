#!/usr/bin/env bash
# Times the codec engine's uncalled primitive families per slot under Wine
# and VOLK's matching kernels natively on the same machine (every
# implementation VOLK lists and the machine runs, the fastest kept), and
# prints both with the ratio VOLK / best slot (above 1: the engine is
# faster; the goal is above 1 from 40 to 1,024 elements). The transform
# figures against FFTW come from scripts/bench-engine-fft.sh. Uses the built
# tree in $BUILD_DIR (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The engine family or core and its VOLK counterpart, one pair a line.
cat >"$work/pairs" <<'PAIRS'
MulInPlaceComplexF32 volk_32fc_x2_multiply_32fc
SqrtF32Core volk_32f_sqrt_32f
MagnitudeComplexF32 volk_32fc_magnitude_32f
DotProductF32CplxF32Core volk_32fc_32f_dot_prod_32fc
ConvertS8ToF32Core volk_8i_s32f_convert_32f
PAIRS

cmake --build "$BUILD_DIR" --target codec_engine_periphery_bench >/dev/null
exe="$BUILD_DIR/tests/codec_engine_periphery_bench.exe"
"$ROOT/scripts/wine-run.sh" "$exe" | tr -d '\r' >"$work/engine"
cc -O2 -o "$work/volk_periphery" "$ROOT/tests/benchmarks/native/volk_periphery.c" $(pkg-config --cflags --libs volk)
"$work/volk_periphery" >"$work/volk"

case $("$ROOT/scripts/wine-run.sh" --loader "$exe") in
  wine32) arch="i686 under wine32" ;;
  *) arch="x86_64 under wine64" ;;
esac
echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "engine: $arch; VOLK $(dpkg-query -W -f='${Version}' libvolk2-dev 2>/dev/null) native $(uname -m)"
grep -h '^#' "$work/engine" "$work/volk" | sed 's/^# //'
echo
awk '
  BEGIN { split("Generic Sse2 Sse3 Ssse3 Sse41 Avx", slots, " ") }
  FILENAME ~ /pairs$/ { volk[$1] = $2; next }
  FILENAME ~ /volk$/ && $1 == "result" { volkTime[$2 " " $3] = $4; volkImpl[$2 " " $3] = $5; next }
  $1 == "result" {
    key = $2 " " $3
    if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    time[key " " $4] = $5
  }
  END {
    printf "%-26s %5s", "ns per element", "n"
    for (s = 1; s <= 6; ++s) printf " %7s", slots[s]
    printf " %7s %-6s %7s %-16s %10s\n", "best", "slot", "VOLK", "implementation", "VOLK/best"
    for (i = 1; i <= count; ++i) {
      split(order[i], k, " ")
      best = 0; bestSlot = "-"
      printf "%-26s %5s", k[1], k[2]
      for (s = 1; s <= 6; ++s) {
        t = time[order[i] " " slots[s]]
        if (t == "") { printf " %7s", "-"; continue }
        printf " %7.3f", t
        if (best == 0 || t < best) { best = t; bestSlot = slots[s] }
      }
      v = volk[k[1]] " " k[2]
      if (v in volkTime)
        printf " %7.3f %-6s %7.3f %-16s %10.2f\n", best, bestSlot, volkTime[v], volkImpl[v], volkTime[v] / best
      else
        printf " %7.3f %-6s %7s %-16s %10s\n", best, bestSlot, "-", "-", "-"
    }
  }
' "$work/pairs" "$work/volk" "$work/engine"
