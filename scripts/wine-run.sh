#!/usr/bin/env bash
# Runs a Windows executable under Wine in the build tree's own prefix.
#   wine-run.sh EXE [ARGS...]     runs EXE
#   wine-run.sh --loader EXE      prints the loader EXE needs (wine32 or wine64)
# WINEPREFIX may be set by the caller; otherwise the prefix lives in the build
# tree (the first directory upwards from the executable holding CMakeCache.txt).
set -euo pipefail
here=$(dirname "$0")

# Prints the PE machine field of a file as a decimal number, or nothing when
# the file is not a PE image ("MZ", e_lfanew at 60, "PE\0\0" there).
pe_machine() {
  local file=$1 offset
  [ "$(od -An -c -N2 "$file" 2>/dev/null | tr -d ' ')" = MZ ] || return 0
  offset=$(od -An -tu4 -j60 -N4 "$file" | tr -d ' ')
  [ -n "$offset" ] || return 0
  [ "$(od -An -tx1 -j"$offset" -N4 "$file" | tr -d ' ')" = 50450000 ] || return 0
  od -An -tu2 -j$((offset + 4)) -N2 "$file" | tr -d ' '
}

which_loader() {
  case $(pe_machine "$1") in
    332)   echo wine32 ;;   # 0x014c, i386
    34404) echo wine64 ;;   # 0x8664, x86-64
    *)     echo "wine-run: $1 is not a Windows executable" >&2; return 126 ;;
  esac
}

if [ "${1:-}" = --loader ]; then
  which_loader "$2"
  exit
fi

exe=$1
loader_kind=$(which_loader "$exe") || exit 126
case $loader_kind in
  wine32)
    if ! "$here/host-runs-i386.sh"; then
      echo "wine-run: this machine cannot execute 32-bit code; build for x86_64 to run tests" >&2
      exit 126
    fi
    loader=/usr/lib/wine/wine;   export WINEARCH=win32 ;;
  wine64)
    loader=/usr/lib/wine/wine64; export WINEARCH=win64 ;;
esac
export WINELOADER=$loader

if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$exe")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" != / ] || dir=$(cd "$(dirname "$exe")" && pwd)
  export WINEPREFIX=$dir/wineprefix
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# On a display without a window manager (PBASE_NO_WINDOW_MANAGER, set by the
# scripts that start their own), Wine waits two seconds for every managed
# window it hides: the prefix leaves windows unmanaged. Wine reads that when a
# program starts, so it must be in place before the first one.
unmanaged_mark=$WINEPREFIX/unmanaged-windows
needs_unmanaged() { [ -n "${PBASE_NO_WINDOW_MANAGER:-}" ] && [ ! -f "$unmanaged_mark" ]; }

if [ ! -f "$WINEPREFIX/system.reg" ] || needs_unmanaged; then
  # One process prepares the prefix; the others wait for it.
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$loader" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  if needs_unmanaged; then
    "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 &&
      touch "$unmanaged_mark"
  fi
  flock -u 9
fi

# Wine's service processes (desktop, devices, RPC) are started on demand by
# whichever program first needs them and inherit its standard error, which
# they keep open for as long as they run. A test runner waiting for the end of
# a test's output would wait for them too, so the program's errors go through
# a file that is copied to ours until the program ends.
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
(tail -s 0.2 -n +1 -f --pid=$$ "$errors" >&2; rm -f "$errors") &
exec "$loader" "$@" 2>"$errors"
