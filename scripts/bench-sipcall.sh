#!/usr/bin/env bash
# Call set-up time on loopback. A registrar (kamailio) and baresip as user
# 1001 answering at once; then 20 calls from our endpoint (the tel_sipcall_bench
# program under Wine) and 20 from a second baresip registered as 1000, both
# through the registrar to 1001. A tshark capture of the registrar's port
# times each call, per Call-ID, from its first INVITE to the ACK of its 200 OK
# (the caller's last ACK). Prints both medians and the ratio ours / baresip.
# Builds what it runs; BUILD_DIR picks the tree; CALLS changes the count.
# TRACE_FILE (a Windows path, e.g. 'Z:\tmp\sipcall.txt') has our program
# trace there with timestamps and threads, at TRACE_LEVEL (default 4).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CALLS=${CALLS:-20}
state=$BUILD_DIR/bench-sipcall
source "$ROOT/scripts/services.sh"

cmake --build "$BUILD_DIR" --target tel_sipcall_bench >/dev/null
exe=$BUILD_DIR/tests/tel_sipcall_bench.exe

rm -rf "$state"
mkdir -p "$state"
PIDS=()
cleanup() {
  local pid
  # The phones before the registrar: without it they wait long to unregister.
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  [ -f "$state/kamailio.pid" ] && kill "$(cat "$state/kamailio.pid")" 2>/dev/null || true
}
trap cleanup EXIT

wait_for() { # command...: polls until it succeeds (5 s at most)
  for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done
  echo "bench-sipcall: timed out waiting for: $*" >&2
  return 1
}
listening() { ss -Hln"${1:0:1}" "sport = :$2" | grep -q .; }

sip_port=$(free_port_pair)
sed "s/^listen=udp:127.0.0.1:15070$/listen=udp:127.0.0.1:$sip_port/" \
    "$ROOT/tests/peers/kamailio-loopback.cfg" >"$state/kamailio.cfg"
kamailio -f "$state/kamailio.cfg" -P "$state/kamailio.pid" -E >"$state/kamailio.log" 2>&1
wait_for listening udp "$sip_port"

sox -n -r 8000 -c 1 -b 16 "$state/tone.wav" synth 60 sine 1000 vol 0.5

# baresip NAME USER PASSWORD ANSWERMODE: started in $state/NAME; its control
# port is in $state/NAME/ctrl.
start_baresip() {
  local dir=$state/$1 port ctrl
  port=$(free_port_pair)
  ctrl=$(free_port_pair)
  mkdir -p "$dir"
  cat >"$dir/config" <<EOF
poll_method epoll
sip_listen 127.0.0.1:$port
net_interface 127.0.0.1
dns_server 127.0.0.1:53
module_path /usr/lib/baresip/modules
module g711.so
module aufile.so
module_app account.so
module_app menu.so
module_app ctrl_tcp.so
ctrl_tcp_listen 127.0.0.1:$ctrl
audio_source aufile,$state/tone.wav
audio_player aufile,/dev/null
audio_alert aufile,/dev/null
rtp_ports 16000-16998
EOF
  echo "<sip:$2@127.0.0.1:$sip_port;transport=udp>;auth_pass=$3;answermode=$4;audio_codecs=PCMU/8000/1;regint=600" \
      >"$dir/accounts"
  echo "$ctrl" >"$dir/ctrl"
  baresip -f "$dir" </dev/null >"$dir/log" 2>&1 &
  PIDS+=($!)
  wait_for listening tcp "$ctrl"
  wait_for grep -q "^$2@.* 200 OK" "$dir/log"
}

start_baresip callee 1001 pw1001 auto

tshark -i lo -f "udp port $sip_port" -w "$state/capture.pcapng" >"$state/tshark.log" 2>&1 &
PIDS+=($!)
wait_for grep -q "Capturing on" "$state/tshark.log"

# Ours: 20 calls, each up to its ACK and then ended.
trace=()
if [ -n "${TRACE_FILE:-}" ]; then
  trace=(env PBASE_TRACE_LEVEL="${TRACE_LEVEL:-4}" PBASE_TRACE_OPTIONS=60 PBASE_TRACE_FILE="$TRACE_FILE")
fi
"${trace[@]}" "$ROOT/scripts/wine-run.sh" "$exe" "127.0.0.1:$sip_port" 1000 pw1000 "sip:1001@127.0.0.1:$sip_port" "$CALLS" \
  >"$state/ours.log" 2>&1 || { cat "$state/ours.log" >&2; exit 1; }
tshark_ours_done=$(date +%s.%N)

# baresip's: the same calls from a second baresip, told over its control port.
start_baresip caller 1000 pw1000 manual
python3 - "$(cat "$state/caller/ctrl")" "sip:1001@127.0.0.1:$sip_port" "$CALLS" <<'EOF'
import json, socket, sys, time
port, target, calls = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
sock = socket.create_connection(("127.0.0.1", port))
buffer = b""
def send(command, params=""):
    body = json.dumps({"command": command, "params": params, "token": "b"}).encode()
    sock.sendall(str(len(body)).encode() + b":" + body + b",")
def wait_event(kind, limit=10):
    global buffer
    end = time.time() + limit
    while time.time() < end:
        while b":" in buffer:
            size, rest = buffer.split(b":", 1)
            if len(rest) < int(size) + 1:
                break
            message = json.loads(rest[:int(size)])
            buffer = rest[int(size) + 1:]
            if message.get("event") and message.get("type") == kind:
                return
        sock.settimeout(max(0.01, end - time.time()))
        buffer += sock.recv(65536)
    sys.exit("baresip caller: no " + kind)
for _ in range(calls):
    send("dial", target)
    wait_event("CALL_ESTABLISHED")
    time.sleep(0.2)
    send("hangup")
    wait_event("CALL_CLOSED")
EOF
sleep 1

# Per Call-ID set-up times of the INVITEs sent to the registrar, split by
# whether the call's first INVITE came before the end of our run.
tshark -r "$state/capture.pcapng" -Y "sip.Method == INVITE || sip.Method == ACK" -T fields \
       -e frame.time_epoch -e sip.Call-ID -e sip.Method -e udp.dstport >"$state/messages.txt" 2>/dev/null
python3 - "$state/messages.txt" "$sip_port" "$tshark_ours_done" <<'EOF'
import statistics, sys
path, port, split = sys.argv[1], sys.argv[2], float(sys.argv[3])
first, last_ack = {}, {}
for line in open(path):
    fields = line.rstrip("\n").split("\t")
    if len(fields) < 4 or fields[3] != port:
        continue
    when, call, method = float(fields[0]), fields[1], fields[2]
    if method == "INVITE":
        first.setdefault(call, when)
    elif method == "ACK":
        last_ack[call] = when
ours, theirs = [], []
for call, start in first.items():
    if call in last_ack:
        (ours if start < split else theirs).append((last_ack[call] - start) * 1000)
if not ours or not theirs:
    sys.exit("bench-sipcall: calls timed: ours %d, baresip %d" % (len(ours), len(theirs)))
a, b = statistics.median(ours), statistics.median(theirs)
print("sipcall bench: call set-up, first INVITE to ACK of the 200 OK, through kamailio on loopback")
print("ours     calls %3d  median %8.2f ms" % (len(ours), a))
print("baresip  calls %3d  median %8.2f ms" % (len(theirs), b))
print("ratio ours / baresip: %.2f" % (a / b))
EOF
