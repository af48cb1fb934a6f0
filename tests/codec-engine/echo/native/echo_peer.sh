#!/usr/bin/env bash
# speexdsp's side of the echo canceller comparison, natively (not under Wine):
#   echo_peer.sh OUTDIR
# builds the two native tools (speexdsp through its public API, the echo
# paths) and writes 8 s of 16-bit 8000 Hz raw per signal: two espeak-ng
# voices, white and pink noise (FAR.raw); the echo of a far signal through a
# path (CASE.near.raw, CASE = FAR-PATH: a pure delay, a synthetic room, the
# room with soft clipping, a path change half way, sox's reverb); double talk
# (dt.near.raw: voice1's room echo with voice2 from 5 to 6.5 s, whose talker
# alone is dt.talk.raw); and speexdsp's output for each case with a 200 ms
# tail, alone (CASE.spx.raw) and with its preprocessor (CASE.spp.raw).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: echo_peer.sh OUTDIR}
mkdir -p "$out"

build() {
  local name=$1
  shift
  if [ ! -x "$out/$name" ] || [ "$here/$name.c" -nt "$out/$name" ]; then
    gcc -O2 -std=gnu11 -Wall -Wextra -o "$out/$name.tmp" "$here/$name.c" "$@"
    mv "$out/$name.tmp" "$out/$name"
  fi
}
build speexdsp_echo -lspeexdsp
build echo_fixtures -lm

rate=8000
# The voices clip a few samples at this level, as loud far ends do.
sox() { command sox -V1 "$@"; }
raw="-t raw -r $rate -b 16 -e signed-integer -L -c 1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
text="The quick brown fox jumps over the lazy dog. A call is made from the phone to the office,
and the voice on the line answers with a long sentence about the weather and the trains."
espeak-ng -v en-us -s 150 -w "$tmp/voice1.wav" "$text"
espeak-ng -v en-gb -s 140 -w "$tmp/voice2.wav" "$text"
for v in voice1 voice2; do sox -R "$tmp/$v.wav" $raw "$out/$v.raw" rate $rate repeat 2 trim 0 8 vol 1.5; done
sox -R -n $raw "$out/white.raw" synth 8 whitenoise vol 0.15
sox -R -n $raw "$out/pink.raw" synth 8 pinknoise vol 0.15

cases=()
for c in voice1-delay voice1-room voice1-clip voice1-change white-room pink-room pink-change; do
  "$out/echo_fixtures" path "${c#*-}" $rate "$out/${c%%-*}.raw" "$out/$c.near.raw"
  cases+=("$c")
done
sox -R $raw "$out/voice2.raw" $raw "$out/voice2-reverb.near.raw" reverb -w 60 50 80 vol 0.5
cases+=(voice2-reverb)

"$out/echo_fixtures" path room $rate "$out/voice1.raw" "$tmp/echo.raw"
"$out/echo_fixtures" mix "$tmp/echo.raw" "$out/voice2.raw" "$out/dt.near.raw" $((5 * rate)) $((13 * rate / 2))
sox -R -n $raw "$tmp/silence.raw" trim 0 8
"$out/echo_fixtures" mix "$tmp/silence.raw" "$out/voice2.raw" "$out/dt.talk.raw" $((5 * rate)) $((13 * rate / 2))
cases+=(dt)

for c in "${cases[@]}"; do
  far=${c%%-*}
  [ "$c" = dt ] && far=voice1
  "$out/speexdsp_echo" run $rate 200 0 "$out/$far.raw" "$out/$c.near.raw" "$out/$c.spx.raw"
  "$out/speexdsp_echo" run $rate 200 1 "$out/$far.raw" "$out/$c.near.raw" "$out/$c.spp.raw"
done
