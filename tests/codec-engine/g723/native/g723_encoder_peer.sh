#!/usr/bin/env bash
# ffmpeg's decoder on our encoder's frames, natively, after the suite has
# written them (ours_NAME.g723) with our decoder's samples beside them
# (ours_NAME.pf.raw, ours_NAME.nopf.raw), at 6.3 kbit/s, 5.3 kbit/s and
# switching rate, and with the detector on (SID and untransmitted frames):
#   g723_encoder_peer.sh DIR
# fails unless ffmpeg gives the same samples, post-filter on and off.
set -euo pipefail
dir=${1:?usage: g723_encoder_peer.sh DIR}
status=0
for name in speech noise loud speech53 noise53 loud53 speechmixed noisemixed loudmixed \
    pausedvad noisevad speechvad pausedvad53 noisevad53 speechvad53; do
  stream=$dir/ours_$name.g723
  if [ ! -s "$stream" ]; then
    echo "missing $stream: run codec_engine_tests first" >&2
    exit 1
  fi
  for mode in pf nopf; do
    flag=$([ "$mode" = pf ] && echo 1 || echo 0)
    ffmpeg -nostdin -hide_banner -loglevel error -y -postfilter "$flag" -f g723_1 -i "$stream" \
      -f s16le "$dir/ours_$name.$mode.ffmpeg.raw"
    if cmp -s "$dir/ours_$name.$mode.raw" "$dir/ours_$name.$mode.ffmpeg.raw"; then
      echo "$name ($mode): ffmpeg decodes our frames to our decoder's samples"
    else
      echo "$name ($mode): ffmpeg differs: $(cmp "$dir/ours_$name.$mode.raw" "$dir/ours_$name.$mode.ffmpeg.raw" | head -1)" >&2
      status=1
    fi
  done
done
exit $status
