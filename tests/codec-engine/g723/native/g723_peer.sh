#!/usr/bin/env bash
# ffmpeg's side of the G.723.1 comparison, natively (not under Wine):
#   g723_peer.sh OUTDIR
# writes NAME.g723 and ffmpeg's decodes NAME.pf.raw (post-filter on) and
# NAME.nopf.raw (off) for the corpus, encoded by ffmpeg at 6.3 kbit/s, and for
# the streams of our packer (packed_streams.cpp, built with the host
# compiler).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
out=${1:?usage: g723_peer.sh OUTDIR}
mkdir -p "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

decode() {
  local name=$1
  ff -postfilter 1 -f g723_1 -i "$out/$name.g723" -f s16le "$out/$name.pf.raw"
  ff -postfilter 0 -f g723_1 -i "$out/$name.g723" -f s16le "$out/$name.nopf.raw"
}

corpus() {
  bash "$root/tests/tel/codec/native/native.sh" speech "$out"
  sox -n -r 8000 -c 1 -b 16 -e signed-integer -L -t raw "$out/noise.raw" synth 3 pinknoise vol 0.3
  sox -n -r 8000 -c 1 -b 16 -e signed-integer -L -t raw "$out/loud.raw" synth 2 square 300 vol 1.0
  # A crafted input whose harmonic noise shaping leaves 16 bits (third frame).
  cp "$here/harmonic_overflow.raw" "$out/harmonic.raw"
  for name in speech noise loud harmonic; do
    ff -f s16le -ar 8000 -ac 1 -i "$out/$name.raw" -c:a g723_1 -b:a 6300 -f g723_1 "$out/$name.g723"
    decode "$name"
  done
}

corpus

packed() {
  local program=$out/packed_streams
  local sources=("$here/packed_streams.c" "$root/src/codec-engine/g723/bitstream.cpp")
  if [ ! -x "$program" ] || [ "${sources[0]}" -nt "$program" ] || [ "${sources[1]}" -nt "$program" ]; then
    g++ -O2 -Wall -Wextra -I"$root/src" -c -o "$out/bitstream.o" "${sources[1]}"
    gcc -O2 -std=gnu11 -Wall -Wextra -I"$root/src" -o "$program.tmp" "${sources[0]}" "$out/bitstream.o"
    mv "$program.tmp" "$program"
  fi
  "$program" "$out"
  for name in lsp rate63 rate53 silence lost lostsid mute; do
    decode "$name"
  done
}

packed
