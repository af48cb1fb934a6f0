#!/usr/bin/env bash
# What the base library's locks cost under Wine when nobody else wants them:
# a read lock, a write lock, a thread-safe object's lock and the building of
# a lock, in wall-clock microseconds per call (median of ROUNDS, default 7).
# Builds what it runs; BUILD_DIR picks the tree.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

cmake --build "$BUILD_DIR" --target pbase_lock_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/pbase_lock_bench.exe" "${ROUNDS:-7}" | tr -d '\r'
