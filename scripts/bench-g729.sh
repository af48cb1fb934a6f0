#!/usr/bin/env bash
# Times the engine's G.729A coder per slot under Wine (encoding with the VAD
# off and on, decoding) and bcg729 natively on the same espeak-ng speech;
# prints microseconds per 10 ms frame, bcg729 over each slot, and the
# segmental SNR (10 ms segments, silent ones left out, codec delay aligned)
# of each decode against the input. Uses the built tree in $BUILD_DIR
# (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$ROOT/scripts/bench-speech.sh"
make_speech "$work"

cmake --build "$BUILD_DIR" --target codec_engine_g729_coder_bench >/dev/null
"$ROOT/scripts/wine-run.sh" "$BUILD_DIR/tests/codec_engine_g729_coder_bench.exe" "Z:$work" <"$work/speech.raw" \
  >"$work/engine"
cc -O2 -o "$work/bcg729_coder" "$ROOT/tests/benchmarks/native/bcg729_coder.c" -lbcg729
"$work/bcg729_coder" "$work/bcg729.raw" <"$work/speech.raw" >"$work/bcg729"

echo "machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "engine: $(file -b "$BUILD_DIR/tests/codec_engine_g729_coder_bench.exe" | cut -d, -f1) under Wine;" \
  "bcg729 $(dpkg-query -W -f='${Version}' libbcg729-dev 2>/dev/null || echo '?'), native"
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
bcg_snr = segsnr(speech, pcm(work + '/bcg729.raw'))
print('%-8s %10s %10s %10s %9s %9s %8s' % ('slot', 'enc us', 'enc+VAD', 'dec us', 'bcg/enc', 'bcg/dec', 'SNR dB'))
for line in open(work + '/engine'):
    f = line.split()
    if f[0] != 'result':
        continue
    slot, enc, encv, dec = f[1], float(f[2]), float(f[3]), float(f[4])
    snr = segsnr(speech, pcm('%s/%s.raw' % (work, slot)))
    print('%-8s %10.2f %10.2f %10.2f %9.2f %9.2f %8.2f' % (slot, enc, encv, dec, bcg_enc / enc, bcg_dec / dec, snr))
print('%-8s %10.2f %10s %10.2f %9s %9s %8.2f' % ('bcg729', bcg_enc, '-', bcg_dec, '', '', bcg_snr))
PY
