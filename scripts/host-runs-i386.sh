#!/bin/sh
# Succeeds when this machine can execute 32-bit x86 Linux programs (and so
# 32-bit Wine). PBASE_FORCE_X86_64=1 answers no on any machine, so that the
# x86_64 fallback can be built and tested where 32-bit code runs too.
[ "${PBASE_FORCE_X86_64:-}" = 1 ] && exit 1
exec /lib/ld-linux.so.2 --version >/dev/null 2>&1
