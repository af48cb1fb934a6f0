#!/usr/bin/env bash
# Times the G.723.1 decoder per 30 ms frame in every slot under Wine, with the
# post-filter on and off, beside ffmpeg's decoder through libavcodec's public
# API natively on the same stream (ffmpeg's 6.3 kbit/s encode of the speech
# corpus), and the encoder on that speech (6.3 kbit/s beside ffmpeg's encoder;
# 5.3 kbit/s and the detector on, which ffmpeg lacks), and a whole coder
# (each frame encoded at 6.3 kbit/s and decoded with the post-filter);
# prints the ratios ffmpeg / ours (above 1: ours is faster) and the segmental
# SNR of both encodes through our decoder. That the samples and frames agree
# is the business of the G723DecoderPeer and G723Encoder tests. Uses the
# built tree in $BUILD_DIR (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
reference=$BUILD_DIR/g723-reference
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$ROOT/tests/codec-engine/g723/native/g723_peer.sh" "$reference" >/dev/null
cmake --build "$BUILD_DIR" --target codec_engine_g723_bench >/dev/null
exe=$BUILD_DIR/tests/codec_engine_g723_bench.exe
cc -O2 -o "$work/ffmpeg_g723" "$ROOT/tests/benchmarks/native/ffmpeg_g723.c" $(pkg-config --cflags --libs libavcodec libavutil)

case $("$ROOT/scripts/wine-run.sh" --loader "$exe") in
  wine32) ours_arch="i686 under wine32" ;;
  *) ours_arch="x86_64 under wine64" ;;
esac
echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "ours: $ours_arch; ffmpeg: libavcodec $(dpkg-query -W -f='${Version}' libavcodec-dev 2>/dev/null), native $(uname -m)"
"$ROOT/scripts/wine-run.sh" "$exe" "Z:$reference/speech.g723" "Z:$reference/speech.raw" | tr -d '\r' >"$work/ours"
"$work/ffmpeg_g723" "$reference/speech.g723" "$reference/speech.raw" >"$work/ffmpeg"
grep '^#' "$work/ours" | sed 's/^# //'
echo
awk '
  BEGIN { split("Generic Sse2 Sse3 Ssse3 Sse41 Avx", slots, " ") }
  FILENAME ~ /ffmpeg$/ && $1 == "result" { ff[$2] = $3; next }
  $1 == "result" { t[$2 " " $3] = $4 }
  $1 == "snr" { snr[$2] = $3 }
  END {
    printf "%-6s", "us"
    for (s = 1; s <= 6; ++s) printf " %8s", slots[s]
    printf " %8s %8s %12s\n", "ffmpeg", "best", "ffmpeg/best"
    n = split("pf nopf enc enc53 encvad enc53vad codec", rows, " ")
    for (r = 1; r <= n; ++r) {
      best = 0
      printf "%-6s", rows[r]
      for (s = 1; s <= 6; ++s) {
        v = t[rows[r] " " slots[s]]
        printf " %8s", v == "" ? "-" : v
        if (v != "" && (best == 0 || v + 0 < best)) best = v + 0
      }
      if (ff[rows[r]] == "") printf " %8s %8.2f %12s\n", "-", best, "-"
      else printf " %8s %8.2f %12.2f\n", ff[rows[r]], best, ff[rows[r]] / best
    }
    printf "segmental SNR through our decoder: our encode %s dB, ffmpeg'"'"'s %s dB\n", snr["ours"], snr["stream"]
  }' "$work/ours" "$work/ffmpeg"
