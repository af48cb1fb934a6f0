#!/usr/bin/env bash
# bcg729's side of the G.729 tests, natively (not under Wine):
#   g729_peer.sh OUTDIR
# builds OUTDIR/bcg729_tool (bcg729 through its public API) and writes the
# corpus (16-bit 8000 Hz raw): speech at three levels, with pauses and slower, pink
# noise, tones, DTMF, a clipped full-scale square and silence; for each
# NAME.raw bcg729's frames (NAME.bcg, NAME.vad.bcg with the VAD on) and its
# own decodes of them (NAME.bcg.raw, NAME.vad.bcg.raw).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: g729_peer.sh OUTDIR}
mkdir -p "$out"

tool=$out/bcg729_tool
if [ ! -x "$tool" ] || [ "$here/bcg729_tool.c" -nt "$tool" ]; then
  gcc -O2 -std=gnu11 -Wall -Wextra -o "$tool.tmp" "$here/bcg729_tool.c" -lbcg729
  mv "$tool.tmp" "$tool"
fi

# raw IN OUT [EFFECT...]: IN (a file, or -n) as 16-bit mono 8000 Hz raw.
raw() {
  local in=$1 dst=$2
  shift 2
  sox -R $in -r 8000 -c 1 -b 16 -e signed-integer -L -t raw "$dst" "$@"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -w "$tmp/speech.wav" "The quick brown fox jumps over the lazy dog. \
Seven silver swans swam silently seaward, and nobody noticed. How much wood would a woodchuck chuck."
raw "$tmp/speech.wav" "$out/speech.raw"
# Speech at a conversational pace, whose held vowels the 11.8 kbit/s mode
# codes with backward-adaptive filters.
espeak-ng -s 100 -w "$tmp/slow.wav" "Hello, how are you today? I am calling about the meeting on Monday \
morning. Please call me back when you can."
raw "$tmp/slow.wav" "$out/slow.raw"
raw "$tmp/speech.wav" "$out/quiet.raw" vol 0.1
raw "$tmp/speech.wav" "$out/loud.raw" vol 1.8
sox "$tmp/speech.wav" "$tmp/paused.wav" pad 0 1.5 repeat 1
raw "$tmp/paused.wav" "$out/paused.raw"
raw -n "$out/noise.raw" synth 3 pinknoise vol 0.2
raw -n "$out/tones.raw" synth 2 sine 440 vol 0.4
raw -n "$out/dtmf.raw" synth 0.2 sine 697 sine 1209 remix 1,2 vol 0.5 pad 0 0.1 repeat 5
raw -n "$out/clipped.raw" synth 2 square 200 vol 1.0
raw -n "$out/silence.raw" trim 0 2

for f in "$out"/*.raw; do
  case $f in *.bcg.raw) continue ;; esac
  name=${f%.raw}
  "$tool" enc 0 "$f" "$name.bcg"
  "$tool" enc 1 "$f" "$name.vad.bcg"
  "$tool" dec "$name.bcg" "$name.bcg.raw"
  "$tool" dec "$name.vad.bcg" "$name.vad.bcg.raw"
done
