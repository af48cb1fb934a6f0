#!/usr/bin/env bash
# The whole phone in a call: runs the headless demo call (scripts/demo.sh
# --headless SECONDS, default 20) and measures the phone's process from the
# moment the call is connected until shortly before it hangs up: CPU per
# second of call, per thread (by the names the threads give themselves) and
# in all, the Wine server's CPU for the phone's prefix beside it, and the
# resident memory; then the resident memory of two minimal Win32 programs
# (one that only sleeps, one with a window and its message loop) under the
# same Wine.
# BUILD_DIR picks the tree.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CALL_SECONDS=${1:-20}
work=$(mktemp -d)
demo_pid=
cleanup() {
  [ -z "$demo_pid" ] || wait "$demo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$ROOT/scripts/process-cpu.sh"
rss_kb() { awk '$1 == "VmRSS:" { print $2 }' /proc/"$1"/status; }

bash "$ROOT/scripts/demo.sh" --headless "$CALL_SECONDS" >"$work/demo.log" 2>&1 &
demo_pid=$!

wait_for_line() { # pattern, tenths of a second
  for _ in $(seq "$2"); do
    grep -q "$1" "$work/demo.log" && return 0
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "bench-phone: no '$1' from the demo:" >&2
  cat "$work/demo.log" >&2
  exit 1
}
wait_for_line 'phone: call: Connected' 3000
phone=$(find_program VarnelHeadless.exe)
server=$(find_server "$BUILD_DIR/demo/wineprefix" || true)
start=$(date +%s.%N)
threads "$phone" >"$work/before.txt"
phone_before=$(cpu_ticks "$phone")
server_before=$([ -n "$server" ] && cpu_ticks "$server" || echo 0)
# Threads that start and end within the call show in neither list: their
# ids are collected as they come.
( while kill -0 "$phone" 2>/dev/null; do ls /proc/"$phone"/task 2>/dev/null; sleep 0.2; done ) \
  >"$work/seen.txt" &
sampler=$!

# Measured until shortly before the hang-up, while every thread of the call
# still runs.
sleep $((CALL_SECONDS > 4 ? CALL_SECONDS - 2 : 2))
end=$(date +%s.%N)
threads "$phone" >"$work/after.txt"
phone_after=$(cpu_ticks "$phone")
server_after=$([ -n "$server" ] && cpu_ticks "$server" || echo 0)
rss=$(rss_kb "$phone")
kill "$sampler" 2>/dev/null || true
wait_for_line 'phone: hanging up' $((CALL_SECONDS * 10 + 300))
wait "$demo_pid" || { cat "$work/demo.log" >&2; exit 1; }
demo_pid=

# Minimal programs under the same Wine, in the build tree's own prefix.
cat >"$work/sleeper.c" <<'C'
#include <windows.h>
int main(void) { Sleep(3000); return 0; }
C
cat >"$work/window.c" <<'C'
#include <windows.h>
static LRESULT CALLBACK Procedure(HWND w, UINT m, WPARAM p, LPARAM l) { return DefWindowProcA(w, m, p, l); }
int main(void)
{
  WNDCLASSA c = { 0 };
  c.lpfnWndProc = Procedure;
  c.lpszClassName = "minimal";
  RegisterClassA(&c);
  CreateWindowA("minimal", "minimal", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  SetTimer(0, 1, 3000, 0);
  MSG m;
  while (GetMessageA(&m, 0, 0, 0) && m.message != WM_TIMER)
    DispatchMessageA(&m);
  return 0;
}
C
minimal_rss() { # name: the program's resident memory once it has settled
  local exe=$work/$1.exe pid= runner
  i686-w64-mingw32-gcc -O2 -static -o "$exe" "$work/$1.c" -luser32
  "$ROOT/scripts/wine-run.sh" "$exe" &
  runner=$!
  for _ in $(seq 600); do   # the first program may set up the prefix
    pid=$(find_program "$1.exe") && break
    sleep 0.1
  done
  sleep 1
  [ -z "$pid" ] || rss_kb "$pid"
  wait "$runner"
}
source "$ROOT/scripts/services.sh"
start_display >/dev/null
sleeper_rss=$(minimal_rss sleeper)
window_rss=$(minimal_rss window)
stop_services >/dev/null

seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
phone_ms=$(ms_per_second $((phone_after - phone_before)) "$seconds")
echo "phone bench: the headless phone in a call, $seconds s from connected to shortly before the hang-up"
echo "cpu-per-call-second-ms phone $phone_ms  wineserver $(ms_per_second $((server_after - server_before)) "$seconds")"
echo "share-of-a-core phone $(awk -v m="$phone_ms" 'BEGIN { printf "%.2f%%", m / 10 }')"
echo "per thread (ms per second of call; $(sort -u "$work/seen.txt" | wc -l) threads seen):"
thread_report "$work/before.txt" "$work/after.txt" "$seconds" $((phone_after - phone_before))
echo "resident-memory-kb phone $rss  minimal-sleeper $sleeper_rss  minimal-window $window_rss"
