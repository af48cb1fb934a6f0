#!/usr/bin/env bash
# Times the engine's G.729 coder per slot under Wine on espeak-ng speech, in
# microseconds per 10 ms frame, beside the peers natively on the same speech:
# bcg729's 8 kbit/s encoder and decoder, and ffmpeg's decoder (libavcodec's
# public API) on the engine's 8 and 6.4 kbit/s streams.
# - The reduced-complexity coder (encoding with the VAD off and on, decoding)
#   against bcg729, which codes the same Annex A bitstream.
# - The full coder: encoding at 8 (full search), 6.4 and 11.8 kbit/s and the
#   full decoder on each stream, against bcg729's encoder and decoder and
#   ffmpeg's decoder.
# Ratios are the peer's time over ours (above 1: ours is faster). The SNR
# columns are the segmental SNR (10 ms segments, silent ones left out, codec
# delay aligned) of each decode against the input. Uses the built tree in
# $BUILD_DIR (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$ROOT/scripts/bench-speech.sh"
make_speech "$work"

exe=$BUILD_DIR/tests/codec_engine_g729_coder_bench.exe
cmake --build "$BUILD_DIR" --target codec_engine_g729_coder_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$exe" "Z:$work" <"$work/speech.raw" | tr -d '\r' >"$work/engine"
cc -O2 -o "$work/bcg729_coder" "$ROOT/tests/benchmarks/native/bcg729_coder.c" -lbcg729
"$work/bcg729_coder" "$work/bcg729.raw" <"$work/speech.raw" >"$work/bcg729"
cc -O2 -o "$work/ffmpeg_g729" "$ROOT/tests/benchmarks/native/ffmpeg_g729.c" \
  $(pkg-config --cflags --libs libavcodec libavutil)
"$work/ffmpeg_g729" "$work/full-8000.g729" 10 "$work/ffmpeg-8000.raw" >"$work/ffmpeg"
"$work/ffmpeg_g729" "$work/full-6400.g729" 8 "$work/ffmpeg-6400.raw" >>"$work/ffmpeg"

case $("$ROOT/scripts/wine-run.sh" --loader "$exe") in
  wine32) ours_arch="i686 under wine32" ;;
  *) ours_arch="x86_64 under wine64" ;;
esac
echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "engine: $ours_arch; bcg729 $(dpkg-query -W -f='${Version}' libbcg729-dev 2>/dev/null || echo '?')," \
  "ffmpeg: libavcodec $(dpkg-query -W -f='${Version}' libavcodec-dev 2>/dev/null || echo '?'), native $(uname -m)"
python3 - "$work" <<'PY'
import math, struct, sys
work = sys.argv[1]
def pcm(path):
    data = open(path, 'rb').read()
    return struct.unpack('<%dh' % (len(data) // 2), data)
def segsnr(ref, test):
    best, delay = None, 0
    for d in range(0, 161):
        c = sum(ref[i] * test[i + d] for i in range(0, min(len(ref), len(test) - d), 4))
        if best is None or c > best:
            best, delay = c, d
    floor = 80 * (32768 * 10 ** -2.5) ** 2
    total, count = 0.0, 0
    for at in range(0, min(len(ref), len(test) - delay) - 79, 80):
        s = sum(x * x for x in ref[at:at + 80])
        if s < floor:
            continue
        n = sum((test[i + delay] - ref[i]) ** 2 for i in range(at, at + 80))
        total += min(60.0, max(-10.0, 10 * math.log10(s / (n + 1e-9))))
        count += 1
    return total / max(count, 1)
speech = pcm(work + '/speech.raw')
bcg = open(work + '/bcg729').read().split()
bcg_enc, bcg_dec = float(bcg[1]), float(bcg[2])
ff = {}
for line in open(work + '/ffmpeg'):
    f = line.split()
    ff[int(f[1])] = float(f[2])
ff8, ff64 = ff[10], ff[8]
lines = [line.split() for line in open(work + '/engine')]

print('reduced-complexity coder (Annex A), us per frame')
print('%-8s %9s %9s %9s %9s %9s %8s' % ('slot', 'enc', 'enc+VAD', 'dec', 'bcg/enc', 'bcg/dec', 'SNR dB'))
for f in lines:
    if f[0] != 'result':
        continue
    slot, enc, encv, dec = f[1], float(f[2]), float(f[3]), float(f[4])
    snr = segsnr(speech, pcm('%s/%s.raw' % (work, slot)))
    print('%-8s %9.2f %9.2f %9.2f %9.2f %9.2f %8.2f' % (slot, enc, encv, dec, bcg_enc / enc, bcg_dec / dec, snr))
print('%-8s %9.2f %9s %9.2f %9s %9s %8.2f' % ('bcg729', bcg_enc, '-', bcg_dec, '', '', segsnr(speech, pcm(work + '/bcg729.raw'))))

print()
print('full coder, us per frame: encoding at 8 / 6.4 / 11.8 kbit/s, the full decoder on each stream')
print('%-8s %7s %7s %7s %7s %7s %7s  %8s %8s %8s %8s  %5s %5s %5s' % (
    'slot', 'enc8', 'enc6.4', 'enc11.8', 'dec8', 'dec6.4', 'dec11.8',
    'bcg/enc8', 'bcg/dec8', 'ff/dec8', 'ff/dec64', 'SNR8', 'SNR64', 'SNR118'))
for f in lines:
    if f[0] != 'full':
        continue
    slot = f[1]
    e8, e64, e118, d8, d64, d118 = map(float, f[2:8])
    snrs = [segsnr(speech, pcm('%s/%s-%d.raw' % (work, slot, rate))) for rate in (8000, 6400, 11800)]
    print('%-8s %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f  %8.2f %8.2f %8.2f %8.2f  %5.2f %5.2f %5.2f' % (
        slot, e8, e64, e118, d8, d64, d118, bcg_enc / e8, bcg_dec / d8, ff8 / d8, ff64 / d64, *snrs))
print('%-8s %7.2f %7s %7s %7.2f %7s %7s' % ('bcg729', bcg_enc, '-', '-', bcg_dec, '-', '-'))
print('%-8s %7s %7s %7s %7.2f %7.2f %7s  (SNR of its decodes of slot 0\'s streams: %.2f / %.2f dB)' % (
    'ffmpeg', '-', '-', '-', ff8, ff64, '-',
    segsnr(speech, pcm(work + '/ffmpeg-8000.raw')), segsnr(speech, pcm(work + '/ffmpeg-6400.raw'))))
PY
