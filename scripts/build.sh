#!/usr/bin/env bash
# Configures and builds the whole tree in $BUILD_DIR (default: build). On a
# machine that cannot execute 32-bit code, that tree is built for x86_64 so
# that its tests can run, and the 32-bit product (without the tests it could
# not run) is built beside it in $BUILD_DIR/i686.
# PBASE_CHECK_SAFE_OBJECTS=ON makes the tree a checking one (CMakeLists.txt);
# a tree keeps that setting until told otherwise.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

build_tree() {
  local dir=$1 arch=$2 product_only=${3:-OFF}
  cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw.cmake" \
        -DPBASE_TARGET_ARCH="$arch" -DPBASE_DEPS_PREFIX="$BUILD_DIR/deps/$arch" \
        -DPBASE_PRODUCT_ONLY="$product_only" \
        ${PBASE_CHECK_SAFE_OBJECTS:+-DPBASE_CHECK_SAFE_OBJECTS="$PBASE_CHECK_SAFE_OBJECTS"} >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

if "$ROOT/scripts/host-runs-i386.sh"; then
  build_tree "$BUILD_DIR" i686
else
  echo "build: this machine cannot execute 32-bit code; tests are built for x86_64" >&2
  build_tree "$BUILD_DIR" x86_64
  build_tree "$BUILD_DIR/i686" i686 ON
fi
