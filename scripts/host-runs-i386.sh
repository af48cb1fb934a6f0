#!/bin/sh
# Succeeds when this machine can execute 32-bit x86 Linux programs (and so
# 32-bit Wine).
exec /lib/ld-linux.so.2 --version >/dev/null 2>&1
