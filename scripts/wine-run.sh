#!/usr/bin/env bash
# Runs a Windows executable under Wine in the build tree's own prefix.
# WINEPREFIX may be set by the caller; otherwise the prefix lives in the build
# tree (the first directory upwards from the executable holding CMakeCache.txt).
set -euo pipefail
exe=$1

# The machine field of the PE header: 014c is i386, 8664 is x86-64.
pe_offset=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$exe" | tr -d ' ')
case $machine in
  14c)  loader=/usr/lib/wine/wine;   export WINEARCH=win32
        if ! "$(dirname "$0")/host-runs-i386.sh"; then
          echo "wine-run: this machine cannot execute 32-bit code; build for x86_64 to run tests" >&2
          exit 126
        fi ;;
  8664) loader=/usr/lib/wine/wine64; export WINEARCH=win64 ;;
  *)    echo "wine-run: $exe is not a Windows executable" >&2; exit 126 ;;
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

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # One process creates the prefix; the others wait for it.
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$loader" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  flock -u 9
fi
exec "$loader" "$@"
