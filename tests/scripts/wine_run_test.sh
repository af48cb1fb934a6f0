#!/usr/bin/env bash
# Checks that the Wine runner picks the loader from an executable's PE header
# and refuses files that are not Windows executables.
set -euo pipefail
runner=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# A minimal PE header: "MZ", e_lfanew = 64 at offset 60, "PE\0\0" and the
# machine field at 64.
pe_header() { # file machine-bytes-as-printf-escapes
  { printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000'; printf 'PE\000\000'; printf "$2"
    head -c 64 /dev/zero; } >"$1"
}

expect() { # description expected-output expected-status file
  local out status=0
  out=$("$runner" --loader "$4" 2>/dev/null) || status=$?
  if [ "$out" != "$2" ] || [ "$status" != "$3" ]; then
    echo "FAIL: $1: got '$out' (status $status), expected '$2' (status $3)"
    failures=$((failures + 1))
  fi
}

pe_header "$dir/i386.exe" '\114\001'       # 0x014c
pe_header "$dir/amd64.exe" '\144\206'      # 0x8664
pe_header "$dir/arm.exe" '\304\001'        # 0x01c4: a PE, but no Wine here runs it
printf 'MZ' >"$dir/stub.exe"
{ printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000'; printf 'NE\000\000\114\001'; } >"$dir/ne.exe"
printf '#!/bin/sh\necho hi\n' >"$dir/script.exe"
: >"$dir/empty.exe"

expect "i386 executable" wine32 0 "$dir/i386.exe"
expect "x86-64 executable" wine64 0 "$dir/amd64.exe"
expect "unsupported machine" "" 126 "$dir/arm.exe"
expect "truncated header" "" 126 "$dir/stub.exe"
expect "no PE signature" "" 126 "$dir/ne.exe"
expect "shell script" "" 126 "$dir/script.exe"
expect "empty file" "" 126 "$dir/empty.exe"

if [ $failures -ne 0 ]; then exit 1; fi
echo "wine-run picks wine32 for i386, wine64 for x86-64, and refuses the rest"
