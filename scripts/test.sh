#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine.
# Extra arguments go to ctest (for example -R pbase_objects).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}

bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh"

# Xvfb and PulseAudio are started only when a selected test is labelled as
# needing a display or sound devices.
needs() {
  local label=$1; shift
  ctest --test-dir "$BUILD_DIR" -N -L "$label" "$@" 2>/dev/null | grep -q 'Total Tests: [1-9]'
}
source "$ROOT/scripts/services.sh"
if needs display "$@"; then start_display; fi
if needs sound "$@"; then start_sound; fi
trap stop_services EXIT

ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
