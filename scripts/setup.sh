#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (as root) and
# cross-builds the third-party libraries from Debian's source packages into
# $BUILD_DIR/deps/<arch>, for i686 (the product) and, on a machine that cannot
# execute 32-bit code, also for x86_64 (the tree whose tests run there).
# Quick and silent when everything is already in place.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

# The packages to install: every word of scripts/packages/*.txt outside comments.
mapfile -t PACKAGES < <(sed 's/#.*//' "$ROOT"/scripts/packages/*.txt | tr -s ' \t' '\n' | sed '/^$/d')

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

enable_sources() {
  local changed=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    changed=1
  fi
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    local src=/etc/apt/sources.list.d/debian.sources
    sed 's/^Types: deb$/Types: deb-src/' "$src" | as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    changed=1
  fi
  echo $changed
}

install_packages() {
  local changed missing
  changed=$(enable_sources)
  missing=$(missing_packages)
  if [ -n "$missing" ] || [ "$changed" = 1 ]; then
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
  fi
  if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
  fi
}

# Unpacks one Debian source package into $DEPS/src (a fresh copy per
# architecture, as the builds happen in place) and prints its directory.
fetch_source() {
  local pkg=$1
  mkdir -p "$DEPS/src"
  local dir dsc
  dir=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -n1)
  dsc=$(find "$DEPS/src" -maxdepth 1 -name "${pkg}_*.dsc" | head -n1)
  if [ -z "$dir" ] && [ -n "$dsc" ]; then
    # Unpacked afresh from the source package fetched before.
    (cd "$DEPS/src" && dpkg-source -x "$(basename "$dsc")" >/dev/null 2>&1) || true
    dir=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -n1)
  fi
  if [ -z "$dir" ]; then
    (cd "$DEPS/src" && apt-get source -qq "$pkg" >/dev/null 2>&1)
    dir=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -n1)
  fi
  [ -n "$dir" ] || { echo "setup: cannot unpack the source package $pkg" >&2; exit 1; }
  echo "$dir"
}

# Runs a build step in a directory with its output in the library's log
# ($DEPS/<library>.log, named by LOG), shown only on failure.
quietly() {
  local dir=$1; shift
  if ! (cd "$dir" && "$@") >>"$DEPS/$LOG.log" 2>&1; then
    tail -n 40 "$DEPS/$LOG.log" >&2
    echo "setup: failed in $dir: $*" >&2
    exit 1
  fi
}

autotools_build() {
  local dir=$1; shift
  quietly "$dir" ./configure --host=$HOST --prefix="$DEPS" --disable-shared --enable-static "$@"
  quietly "$dir" make -j"$(nproc)"
  quietly "$dir" make install
}

# TRE is built with the project's own patches (scripts/patches/tre, applied in
# name order) and with its working memory on the heap rather than the stack.
# A stamp records the patches and options the library was built with: when
# they change, the source is unpacked afresh and the library rebuilt.
TRE_OPTIONS=(--disable-nls --disable-agrep --without-alloca --disable-approx)

tre_build_stamp() {
  { printf '%s\n' "${TRE_OPTIONS[@]}"; cat "$ROOT"/scripts/patches/tre/*.patch; } | sha256sum | cut -d' ' -f1
}

build_tre() {
  local LOG=tre stamp; stamp=$(tre_build_stamp)
  if [ -f "$DEPS/lib/libtre.a" ] && [ "$(cat "$DEPS/tre.stamp" 2>/dev/null)" = "$stamp" ]; then
    return
  fi
  rm -rf "$DEPS/tre.stamp" "$DEPS"/src/tre-*/
  local dir; dir=$(fetch_source tre tre-)
  local patch
  for patch in "$ROOT"/scripts/patches/tre/*.patch; do
    quietly "$dir" patch -p1 --forward --no-backup-if-mismatch -i "$patch"
  done
  autotools_build "$dir" "${TRE_OPTIONS[@]}"
  echo "$stamp" >"$DEPS/tre.stamp"
}

build_lzo() {
  [ -f "$DEPS/lib/liblzo2.a" ] && return
  local LOG=lzo
  autotools_build "$(fetch_source lzo2 lzo2-)"
}

build_gsm() {
  [ -f "$DEPS/lib/libgsm.a" ] && return
  local LOG=gsm dir; dir=$(fetch_source libgsm libgsm-)
  quietly "$dir" make -j"$(nproc)" CC=$HOST-gcc AR=$HOST-ar RANLIB=$HOST-ranlib WAV49=-DWAV49 lib/libgsm.a
  mkdir -p "$DEPS/lib" "$DEPS/include/gsm"
  cp "$dir/lib/libgsm.a" "$DEPS/lib/"
  cp "$dir/inc/gsm.h" "$DEPS/include/gsm/"
}

build_deps() { # arch; runs in a subshell of its own
  HOST=$1-w64-mingw32
  DEPS=$BUILD_DIR/deps/$1
  mkdir -p "$DEPS"
  # Build trees may share these libraries: one set-up builds them at a time.
  exec 9>"$DEPS/.lock"
  flock 9
  # The libraries build side by side too: their configure scripts run mostly
  # one process at a time.
  local pids=() pid status=0
  build_tre & pids+=($!)
  build_lzo & pids+=($!)
  build_gsm & pids+=($!)
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
  return $status
}

install_packages
ARCHES=(i686)
"$ROOT/scripts/host-runs-i386.sh" || ARCHES+=(x86_64)
# The architectures build side by side; a failure of either ends the set-up.
pids=()
for arch in "${ARCHES[@]}"; do
  build_deps "$arch" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
