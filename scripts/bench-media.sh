#!/usr/bin/env bash
# The CPU cost of receiving G.711 over RTP and playing it: the media path's
# receive path (network, jitter buffer, decoder, patch, a device-paced sink)
# under Wine against ffmpeg receiving and decoding the same kind of stream
# into nothing, both fed at real time by ffmpeg on loopback for SECONDS
# (default 30). Prints milliseconds of CPU per second of audio, and the ratio
# of the path's cost to one core, then where ours goes: its threads and the
# Wine server it keeps busy. Builds what it runs; BUILD_DIR picks the tree.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
SECONDS_OF_AUDIO=${1:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$ROOT/scripts/process-cpu.sh"

cmake --build "$BUILD_DIR" --target tel_media_bench >/dev/null
exe=$BUILD_DIR/tests/tel_media_bench.exe

free_pair() {
  python3 - <<'PY'
import socket
for _ in range(100):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0))
    p = (s.getsockname()[1] + 2) & ~1; s.close()
    try:
        a = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); a.bind(("127.0.0.1", p))
        b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); b.bind(("127.0.0.1", p + 1))
        a.close(); b.close(); print(p); break
    except OSError:
        pass
PY
}
ours=$(free_pair)
theirs=$(free_pair)

send() { # port
  ffmpeg -nostdin -loglevel error -re -f lavfi \
    -i "sine=frequency=1000:sample_rate=8000:duration=$SECONDS_OF_AUDIO:samples_per_frame=160" \
    -ac 1 -c:a pcm_mulaw -packetsize 172 -f rtp "rtp://127.0.0.1:$1?localaddr=127.0.0.1"
}

printf 'v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=bench\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio %s RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n' \
  "$theirs" >"$work/recv.sdp"

# A refused datagram makes the sender give up: it starts once the port listens.
wait_port() {
  for _ in $(seq 300); do
    ss -Hlnu "sport = :$1" | grep -q . && return 0
    sleep 0.1
  done
  echo "bench-media: nothing listens on port $1" >&2
  return 1
}

# Ours, then ffmpeg's, each alone on the machine's cores.
"$ROOT/scripts/wine-run.sh" "$exe" "$ours" "$SECONDS_OF_AUDIO" >"$work/ours.txt" &
ours_pid=$!
wait_port "$ours"
program=$(find_program tel_media_bench)
server=$(find_server "$BUILD_DIR/wineprefix" || true)
threads "$program" >"$work/threads.before"
program_before=$(cpu_ticks "$program")
server_before=$([ -n "$server" ] && cpu_ticks "$server" || echo 0)
send "$ours" >/dev/null &
sender=$!
# The profile ends shortly before the program does.
profiled=$((SECONDS_OF_AUDIO > 4 ? SECONDS_OF_AUDIO - 2 : 2))
sleep "$profiled"
threads "$program" >"$work/threads.after"
program_after=$(cpu_ticks "$program")
server_after=$([ -n "$server" ] && cpu_ticks "$server" || echo 0)
wait "$sender"
wait "$ours_pid" || true

ffmpeg -nostdin -benchmark -protocol_whitelist file,udp,rtp -localaddr 127.0.0.1 -listen_timeout 2 \
  -i "$work/recv.sdp" -f null - >"$work/theirs.txt" 2>&1 &
theirs_pid=$!
wait_port "$theirs"
send "$theirs" >/dev/null
wait "$theirs_pid" || true

tr -d '\r' <"$work/ours.txt"
audio=$(awk '$1 == "audio" { print $2 }' "$work/ours.txt" | tr -d '\r')
ours_ms=$(awk '$1 == "cpu-per-audio-second" { print $2 }' "$work/ours.txt" | tr -d '\r')
# ffmpeg's line: "bench: utime=0.123s stime=0.045s rtime=31.2s"
read -r utime stime < <(sed -n 's/.*utime=\([0-9.]*\)s stime=\([0-9.]*\)s.*/\1 \2/p' "$work/theirs.txt" | tail -n1)
theirs_ms=$(awk -v u="$utime" -v s="$stime" -v a="$SECONDS_OF_AUDIO" 'BEGIN { printf "%.3f", 1000 * (u + s) / a }')

case $("$ROOT/scripts/wine-run.sh" --loader "$exe") in
  wine32) arch="i686 under wine32" ;;
  *) arch="x86_64 under wine64" ;;
esac
echo "media bench: ours $arch, $audio s of PCMU at real time; CPU milliseconds per second of audio"
user_ms=$(awk '$1 == "user-per-audio-second" { print $2 }' "$work/ours.txt" | tr -d '\r')
kernel_ms=$(awk '$1 == "kernel-per-audio-second" { print $2 }' "$work/ours.txt" | tr -d '\r')
printf '%-8s %10s %14s\n' path ms/s 'share of core'
printf '%-8s %10s %13s%%   (user %s, kernel %s)\n' ours "$ours_ms" \
  "$(awk -v m="$ours_ms" 'BEGIN { printf "%.3f", m / 10 }')" "$user_ms" "$kernel_ms"
printf '%-8s %10s %13s%%\n' ffmpeg "$theirs_ms" "$(awk -v m="$theirs_ms" 'BEGIN { printf "%.3f", m / 10 }')"
echo "ratio ours/ffmpeg: $(awk -v o="$ours_ms" -v t="$theirs_ms" 'BEGIN { if (t > 0) printf "%.2f", o / t; else print "n/a" }')"
echo "where ours goes, ms per second of audio over $profiled s:"
thread_report "$work/threads.before" "$work/threads.after" "$profiled" $((program_after - program_before))
echo "  $(ms_per_second $((server_after - server_before)) "$profiled")  the Wine server, beside the program"
