#!/usr/bin/env bash
# The echo canceller against speexdsp (a black box through its public API,
# natively): ERLE on speech and noise through several echo paths, double
# talk, and the cost per 10 ms frame. The engine runs under Wine in its
# highest slot the host runs (cost: every slot). Uses the built tree in
# $BUILD_DIR (default: build); needs sox, espeak-ng and libspeexdsp-dev.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cmake --build "$BUILD_DIR" --target codec_engine_echo_bench >/dev/null
engine() { "$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_echo_bench.exe" "$@" | tr -d '\r'; }
cc -O2 -o speexdsp_echo "$ROOT/tests/codec-engine/echo/native/speexdsp_echo.c" -lspeexdsp
cc -O2 -o echo_fixtures "$ROOT/tests/codec-engine/echo/native/echo_fixtures.c" -lm

rate=8000
raw="-t raw -r $rate -b 16 -e signed -c 1"
text="The quick brown fox jumps over the lazy dog. A call is made from the phone to the office,
and the voice on the line answers with a long sentence about the weather and the trains."
espeak-ng -v en-us -s 150 -w voice1.wav "$text"
espeak-ng -v en-gb -s 140 -w voice2.wav "$text"
for v in voice1 voice2; do sox "$v.wav" $raw "$v.raw" rate $rate repeat 6 trim 0 12 vol 2; done
sox -n $raw white.raw synth 12 whitenoise vol 0.15
sox -n $raw pink.raw synth 12 pinknoise vol 0.15

slot=$(engine time | awk '$1 == "result" { s = $3 } END { print s }')
case $slot in Generic) n=0 ;; Sse2) n=1 ;; Sse3) n=2 ;; Ssse3) n=3 ;; Sse41) n=4 ;; *) n=5 ;; esac

# run CASE FAR NEAR: one table row per configuration.
run() {
  local name=$1 far=$2 near=$3
  engine run $n $rate linear "$far" "$near" lin.raw
  engine run $n $rate media "$far" "$near" med.raw
  engine run $n $rate linear1 "$far" "$near" m1.raw
  engine run $n $rate linear2 "$far" "$near" m2.raw
  ./speexdsp_echo run $rate 200 0 "$far" "$near" spx.raw
  ./speexdsp_echo run $rate 200 1 "$far" "$near" spp.raw
  read -r le lt < <(./echo_fixtures erle $rate "$near" lin.raw 48 9 11.9)
  read -r se st < <(./echo_fixtures erle $rate "$near" spx.raw 0 9 11.9)
  read -r me mt < <(./echo_fixtures erle $rate "$near" med.raw 48 9 11.9)
  read -r pe pt < <(./echo_fixtures erle $rate "$near" spp.raw 0 9 11.9)
  read -r ae at < <(./echo_fixtures erle $rate "$near" m1.raw 0 9 11.9)
  read -r be bt < <(./echo_fixtures erle $rate "$near" m2.raw 48 9 11.9)
  printf "%-16s | %6s %6s | %6s %6s | %6s %6s | %6s %6s | %6s %6s | %6s %6s\n" "$name" "$le" "$lt" "$se" "$st" \
    "$me" "$mt" "$pe" "$pt" "$ae" "$at" "$be" "$bt"
}

echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); engine slot $slot"
echo "speexdsp $(dpkg-query -W -f='${Version}' libspeexdsp-dev 2>/dev/null), tail 200 ms, $rate Hz"
echo "ERLE in dB over 9 .. 12 s, far end only; seconds until 10 dB (-1: never)"
printf "%-16s | %13s | %13s | %13s | %13s | %13s | %13s\n" "case" "engine linear" "speexdsp" "engine media" \
  "speexdsp+pre" "mode 1 linear" "mode 2 linear"
for src in voice1 white pink; do
  for path in delay room clip change; do
    ./echo_fixtures path $path $rate $src.raw near.raw
    run "$src/$path" $src.raw near.raw
  done
done
sox $raw voice2.raw $raw reverb.raw reverb -w 60 50 80 vol 0.5
run "voice2/sox-reverb" voice2.raw reverb.raw

# Double talk: the near talker from 5 to 8 s over the echo of voice1.
./echo_fixtures path room $rate voice1.raw echo.raw
./echo_fixtures mix echo.raw voice2.raw dt.raw $((5 * rate)) $((8 * rate))
echo
echo "double talk (voice1 echo, voice2 near from 5 to 8 s): ERLE before (3..5 s) and after (9..12 s), near-speech level change during it"
printf "%-16s | %8s %8s %10s\n" "canceller" "before" "after" "near (dB)"
near_level=$(./echo_fixtures level voice2.raw 0 $((3 * rate)))
for config in "engine linear" "engine media" "mode 1 linear" "mode 2 linear" "speexdsp" "speexdsp+pre"; do
  case $config in
    "engine linear") engine run $n $rate linear voice1.raw dt.raw o.raw; d=48 ;;
    "mode 1 linear") engine run $n $rate linear1 voice1.raw dt.raw o.raw; d=0 ;;
    "mode 2 linear") engine run $n $rate linear2 voice1.raw dt.raw o.raw; d=48 ;;
    "engine media") engine run $n $rate media voice1.raw dt.raw o.raw; d=48 ;;
    speexdsp) ./speexdsp_echo run $rate 200 0 voice1.raw dt.raw o.raw; d=0 ;;
    *) ./speexdsp_echo run $rate 200 1 voice1.raw dt.raw o.raw; d=0 ;;
  esac
  before=$(./echo_fixtures erle $rate echo.raw o.raw $d 3 5 | cut -d' ' -f1)
  after=$(./echo_fixtures erle $rate echo.raw o.raw $d 9 11.9 | cut -d' ' -f1)
  out_level=$(./echo_fixtures level o.raw $((5 * rate + d)) $((8 * rate + d)))
  printf "%-16s | %8s %8s %10.1f\n" "$config" "$before" "$after" "$(echo "$out_level - $near_level" | bc -l)"
done

echo
echo "cost: microseconds per 10 ms frame (engine under Wine, media configuration; speexdsp native)"
engine time >timing
grep '^#' timing | sed 's/^# //'
for r in 8000 16000; do
  for tail in 128 200; do
    s0=$(./speexdsp_echo time $r $tail 0)
    s1=$(./speexdsp_echo time $r $tail 1)
    best=$(awk -v c="media-$r-${tail}ms" '$1 == "result" && $2 == c { if (b == "" || $4 < b) b = $4 } END { print b }' timing)
    row=$(awk -v c="media-$r-${tail}ms" '$1 == "result" && $2 == c { printf " %s %s", $3, $4 }' timing)
    printf "%5d Hz %3d ms:%s | speexdsp %s, +pre %s | best/speexdsp %.2f, best/(+pre) %.2f\n" \
      $r $tail "$row" "$s0" "$s1" "$(echo "$best / $s0" | bc -l)" "$(echo "$best / $s1" | bc -l)"
  done
done

echo
echo "modes 1 and 2: microseconds per 10 ms frame per slot (media configuration), and against mode 0 in the best slot"
for mode in mode1 mode2; do
  for r in 8000 16000; do
    for tail in 128 200; do
      row=$(awk -v c="$mode-media-$r-${tail}ms" '$1 == "result" && $2 == c { printf " %s %s", $3, $4 }' timing)
      best=$(awk -v c="$mode-media-$r-${tail}ms" '$1 == "result" && $2 == c { if (b == "" || $4 < b) b = $4 } END { print b }' timing)
      zero=$(awk -v c="media-$r-${tail}ms" '$1 == "result" && $2 == c { if (b == "" || $4 < b) b = $4 } END { print b }' timing)
      printf "%s %5d Hz %3d ms:%s | best/mode 0 %.2f\n" $mode $r $tail "$row" "$(echo "$best / $zero" | bc -l)"
    done
  done
done
