#!/usr/bin/env bash
# The codec tests' native side, on the host (not under Wine):
#   native.sh build OUTDIR      builds OUTDIR/codec_native with the host compiler
#   native.sh speech OUTDIR     speaks OUTDIR/speech.raw (8 kHz 16-bit) with espeak-ng
#   native.sh reference OUTDIR  both, then writes the corpus and spandsp's G.726
#                               reference for it into OUTDIR (codec_native.c)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command=${1:?usage: native.sh build|speech|reference OUTDIR}
out=${2:?usage: native.sh build|speech|reference OUTDIR}
mkdir -p "$out"

build() {
  local program=$out/codec_native
  if [ ! -x "$program" ] || [ "$here/codec_native.c" -nt "$program" ]; then
    cc -O2 -std=gnu11 -Wall -Wextra -o "$program.tmp" "$here/codec_native.c" -lspandsp -lgsm -lm
    mv "$program.tmp" "$program"
  fi
}

speech() {
  [ -s "$out/speech.raw" ] && return
  espeak-ng -v en -s 150 -w "$out/speech.wav" \
    "The quick brown fox jumps over the lazy dog. Please call me back at five thirty."
  sox -D "$out/speech.wav" -r 8000 -c 1 -b 16 -e signed-integer -L -t raw "$out/speech.raw.tmp"
  mv "$out/speech.raw.tmp" "$out/speech.raw"
  rm -f "$out/speech.wav"
}

case $command in
  build) build ;;
  speech) speech ;;
  reference)
    build
    speech
    "$out/codec_native" reference "$out/speech.raw" "$out"
    ;;
  *) echo "native.sh: unknown command $command" >&2; exit 2 ;;
esac
