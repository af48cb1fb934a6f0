#!/usr/bin/env bash
# What the base library's locks cost under Wine when nobody else wants them:
# a read lock, a write lock, a thread-safe object's lock and the building of
# a lock, in wall-clock microseconds per call (median of ROUNDS, default 7).
# The same benchmark is also built against the locks of BEFORE (a commit,
# default main; empty for none) and both run in turns, side by side.
# Builds what it runs; BUILD_DIR picks the tree.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
BEFORE=${BEFORE-main}
ROUNDS=${ROUNDS:-7}

cmake --build "$BUILD_DIR" --target pbase_lock_bench >/dev/null
after=$BUILD_DIR/tests/pbase_lock_bench.exe
run() { "$ROOT/scripts/wine-run.sh" "$1" "$ROUNDS" | tr -d '\r'; }

if [ -z "$BEFORE" ]; then
  run "$after"
  exit 0
fi

# The earlier tree, with this tree's benchmark program; its build shares the
# compiler cache, so only what differs is compiled.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
git -C "$ROOT" archive "$BEFORE" | tar -x -C "$work/src"
# The earlier tree may not look for headers under tests/: the benchmark's
# process object goes beside it.
bench=$work/src/tests/benchmarks/pbase/locks
mkdir -p "$bench"
cp "$ROOT"/tests/benchmarks/pbase/locks/* "$ROOT/tests/benchmarks/benchmark_process.h" "$bench/"
sed -i 's|"benchmarks/benchmark_process.h"|"benchmark_process.h"|' "$bench/lock_bench.cpp"
setting() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw.cmake" \
      -DPBASE_TARGET_ARCH="$(setting PBASE_TARGET_ARCH)" -DPBASE_DEPS_PREFIX="$(setting PBASE_DEPS_PREFIX)" >/dev/null
cmake --build "$work/build" --target pbase_lock_bench -j"$(nproc)" >/dev/null
before=$work/build/tests/pbase_lock_bench.exe

# Two turns each, alternating; each figure is the lower of its two medians.
for turn in 1 2; do
  run "$before" >"$work/before.$turn"
  run "$after" >"$work/after.$turn"
done
echo "lock bench: wall-clock microseconds per call, median of $ROUNDS rounds, uncontended, best of 2 turns"
printf '%-26s %10s %10s %8s\n' case "$BEFORE" this ratio
awk '
  FNR == 1 { file++; next }
  { v = $2 + 0; k = file <= 2 ? "b" : "a"
    if (!(($1, k) in best) || v < best[$1, k]) best[$1, k] = v
    if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  END { for (i = 1; i <= n; i++) { c = order[i]
          printf "%-26s %10.3f %10.3f %8.1f\n", c, best[c, "b"], best[c, "a"],
                 (best[c, "a"] > 0 ? best[c, "b"] / best[c, "a"] : 0) } }
' "$work/before.1" "$work/before.2" "$work/after.1" "$work/after.2"
