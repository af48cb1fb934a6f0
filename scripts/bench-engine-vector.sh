#!/usr/bin/env bash
# Times the codec engine's vector primitives per slot under Wine and VOLK's
# matching kernels natively on the same machine (every implementation VOLK
# lists and the machine runs, the fastest kept), and prints both with the
# ratio VOLK / best slot (above 1: the engine is faster) and generic / slot 5.
# Uses the built tree in $BUILD_DIR (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$BUILD_DIR" --target codec_engine_vector_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_vector_bench.exe" | tr -d '\r' >"$work/engine"
cc -O2 -o "$work/volk_vector" "$ROOT/tests/benchmarks/native/volk_vector.c" $(pkg-config --cflags --libs volk)
"$work/volk_vector" >"$work/volk"

exe="$BUILD_DIR/tests/codec_engine_vector_bench.exe"
case $("$ROOT/scripts/wine-run.sh" --loader "$exe") in
  wine32) arch="i686 under wine32" ;;
  *) arch="x86_64 under wine64" ;;
esac
echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "engine: $arch; VOLK native $(uname -m)"
grep '^#' "$work/engine" "$work/volk" | sed 's/^[^#]*# //'
echo
awk '
  BEGIN {
    volk["DotProductF32"] = "volk_32f_x2_dot_prod_32f"
    volk["ConvertI16ToF32"] = "volk_16i_s32f_convert_32f"
    volk["ConvertI16ToF32ScaleCore"] = "volk_16i_s32f_convert_32f"
    volk["ConvertF32ToI16ScaleCore"] = "volk_32f_s32f_convert_16i"
    volk["ConvertI32ToF32Core"] = "volk_32i_s32f_convert_32f"
    volk["ConvertF32ToF64"] = "volk_32f_convert_64f"
    volk["ConvertF64ToF32Core"] = "volk_64f_convert_32f"
    volk["MulF32"] = "volk_32f_x2_multiply_32f"
    volk["SubF32"] = "volk_32f_x2_subtract_32f"
    volk["AddInPlaceF32"] = "volk_32f_x2_add_32f"
    volk["MulConstF32"] = "volk_32f_s32f_multiply_32f"
    volk["SumF32ByHintCore"] = "volk_32f_accumulator_s32f"
    volk["MinF32"] = "volk_32f_index_min_32u"
    volk["MaxF32Core"] = "volk_32f_index_max_32u"
    split("Generic Sse2 Sse3 Ssse3 Sse41 Avx", slots, " ")
  }
  FNR == NR && $1 == "result" { volkTime[$2 " " $3 " " $4] = $5; volkImpl[$2 " " $3 " " $4] = $6; next }
  $1 == "result" {
    key = $2 " " $3 " " $4
    if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    time[key " " $5] = $6
  }
  END {
    printf "%-25s %6s %-7s", "primitive", "n", "align"
    for (s = 1; s <= 6; ++s) printf " %7s", slots[s]
    printf " %7s %-6s %7s %-18s %6s %7s\n", "best", "slot", "VOLK", "implementation", "ratio", "Gen/Avx"
    for (i = 1; i <= count; ++i) {
      split(order[i], k, " ")
      best = 0; bestSlot = "-"
      printf "%-25s %6s %-7s", k[1], k[2], k[3]
      for (s = 1; s <= 6; ++s) {
        t = time[order[i] " " slots[s]]
        if (t == "") { printf " %7s", "-"; continue }
        printf " %7.3f", t
        if (best == 0 || t < best) { best = t; bestSlot = slots[s] }
      }
      v = volk[k[1]] " " k[2] " " k[3]
      generic = time[order[i] " Generic"]; avx = time[order[i] " Avx"]
      printf " %7.3f %-6s %7.3f %-18s %6.2f %7s\n", best, bestSlot, volkTime[v], volkImpl[v], volkTime[v] / best,
             generic == "" || avx == "" ? "-" : sprintf("%.2f", generic / avx)
    }
  }
' "$work/volk" "$work/engine"
