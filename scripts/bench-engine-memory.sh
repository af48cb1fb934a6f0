#!/usr/bin/env bash
# Times the codec engine's memory primitives per slot under Wine and the C
# library's memcpy, memmove and memset natively on the same machine, and
# prints both with their ratios. Uses the built tree in $BUILD_DIR (default:
# build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$BUILD_DIR" --target codec_engine_memory_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_memory_bench.exe" >"$work/engine"
cc -O2 -o "$work/libc_memory" "$ROOT/tests/benchmarks/native/libc_memory.c"
"$work/libc_memory" >"$work/libc"

echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
grep '^#' "$work/engine" | sed 's/^# //'
echo "C library: $(ldd --version 2>&1 | head -n1), native $(uname -m)"
grep '^entry' "$work/engine"
echo
awk '
  BEGIN {
    libc["CopyF32"] = "memcpy"; libc["MoveF32"] = "memmove"
    libc["SetF32"] = "memset"; libc["ZeroF32"] = "memset0"
    split("Generic Sse2 Sse3 Ssse3 Sse41 Avx", slots, " ")
  }
  FNR == NR && $1 == "result" { libcTime[$2 " " $3 " " $4] = $6; next }
  $1 == "result" {
    key = $2 " " $3 " " $4
    if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    time[key " " $5] = $6
  }
  END {
    printf "%-8s %8s %-8s", "op", "elements", "align"
    for (s = 1; s <= 6; ++s) printf " %8s", slots[s]
    printf " %8s %8s %9s %9s\n", "libc", "best", "best/libc", "Gen/Avx"
    for (i = 1; i <= count; ++i) {
      split(order[i], k, " ")
      best = 0
      printf "%-8s %8s %-8s", k[1], k[2], k[3]
      for (s = 1; s <= 6; ++s) {
        t = time[order[i] " " slots[s]]
        if (t == "") { printf " %8s", "-"; continue }
        printf " %8.3f", t
        if (best == 0 || t < best) best = t
      }
      l = libcTime[libc[k[1]] " " k[2] " " k[3]]
      generic = time[order[i] " Generic"]; avx = time[order[i] " Avx"]
      printf " %8.3f %8.3f %9.2f %9s\n", l, best, best / l, avx == "" ? "-" : sprintf("%.2f", generic / avx)
    }
  }' "$work/libc" "$work/engine"
echo
echo "ns per element (4-byte elements); SetF32 against memset of a byte value, ZeroF32 against memset 0;"
echo "best/libc below 1 means the engine is faster."
