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

# The loopback peers listen on free ports of this run's own.
PBASE_STUN_PORT=$(free_port_pair)
PBASE_HTTP_PORT=$(free_port_pair)
PBASE_SIP_PORT=$(free_port_pair)
PBASE_BARESIP_PORT=$(free_port_pair)
PBASE_BARESIP_CTRL_PORT=$(free_port_pair)
export PBASE_STUN_PORT PBASE_HTTP_PORT PBASE_SIP_PORT PBASE_BARESIP_PORT PBASE_BARESIP_CTRL_PORT
export PBASE_TEST_STUN=127.0.0.1:$PBASE_STUN_PORT PBASE_TEST_HTTP=127.0.0.1:$PBASE_HTTP_PORT
export PBASE_TEST_SIP=127.0.0.1:$PBASE_SIP_PORT PBASE_TEST_SIP423=127.0.0.1:$((PBASE_SIP_PORT + 1))
export PBASE_TEST_BARESIP=127.0.0.1:$PBASE_BARESIP_PORT PBASE_TEST_BARESIP_CTRL=127.0.0.1:$PBASE_BARESIP_CTRL_PORT

# A test program that crashes ends at once instead of waiting in Wine's
# debugger until its time-out.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@" || status=$?

# A failed suite's output can run to megabytes of trace; repeat its failure
# lines at the end, where a shortened log still shows them.
failure_digest() {
  local log=$BUILD_DIR/Testing/Temporary/LastTest.log name
  [ -f "$BUILD_DIR/Testing/Temporary/LastTestsFailed.log" ] && [ -f "$log" ] || return 0
  for name in $(cut -d: -f2 "$BUILD_DIR/Testing/Temporary/LastTestsFailed.log"); do
    echo "---- why $name failed"
    awk -v name="$name" '$0 ~ "Test: " name "$" {on=1} on && /^<end of output>/ {exit} on' "$log" |
      grep -E -A8 ': Failure$|: error: |^\[  FAILED  \]|Unhandled exception|page fault|Timeout|Exception' |
      head -n 120 || true
  done
}
[ $status -eq 0 ] || failure_digest

# Where the time went: the machine, and the tests that took longest, from
# every suite's output.
echo "---- machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
if [ -f "$BUILD_DIR/Testing/Temporary/LastTest.log" ]; then
  echo "---- slowest tests"
  grep -a '^\[ slow \]' "$BUILD_DIR/Testing/Temporary/LastTest.log" | sort -k4 -g -r | head -n 40 || true
fi

# Say which tree was tested. Where 32-bit code runs, the product's own
# architecture must have been the one tested.
arch=$(sed -n 's/^PBASE_TARGET_ARCH:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
probe=$(find "$BUILD_DIR/tests" -maxdepth 2 -name '*_tests.exe' | head -n1)
loader=$([ -n "$probe" ] && "$ROOT/scripts/wine-run.sh" --loader "$probe" 2>/dev/null || true)
if "$ROOT/scripts/host-runs-i386.sh"; then
  if [ "$arch" = i686 ] && [ "$loader" = wine32 ]; then
    echo "tests ran as 32-bit (i686) under wine32"
  else
    echo "test: this machine can execute 32-bit code, but the tests were built for ${arch:-an unknown architecture}" >&2
    status=1
  fi
else
  why="this machine cannot execute 32-bit code"
  [ "${PBASE_FORCE_X86_64:-}" = 1 ] && why="PBASE_FORCE_X86_64=1 asked for it"
  echo "tests ran as x86_64 under wine64: $why; the 32-bit tree was built only"
fi
exit $status
