#!/usr/bin/env bash
# Starts or stops the real protocol peers that the network tests talk to, on
# loopback only: a classic STUN server, the tests' HTTP server, a SIP
# registrar (kamailio) and a SIP phone registered at it (baresip).
#   peers.sh start|stop STATE_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
action=$1 state=$2
STUN_PORT=${PBASE_STUN_PORT:-13478}
HTTP_PORT=${PBASE_HTTP_PORT:-18080}
SIP_PORT=${PBASE_SIP_PORT:-15070}
BARESIP_PORT=${PBASE_BARESIP_PORT:-15062}
BARESIP_CTRL_PORT=${PBASE_BARESIP_CTRL_PORT:-15064}

stop_all() {
  local pidfile
  # The phone first: with the registrar gone it would wait long to unregister.
  stop_pid "$state/baresip.pid"
  for pidfile in "$state"/*.pid; do
    [ -f "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
}

stop_pid() { # pidfile: ends the process and waits until it is gone
  [ -f "$1" ] || return 0
  local pid
  pid=$(cat "$1")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  rm -f "$1"
}

# baresip as user 1001 of the registrar: SIP on its own port, commands and
# call events as netstring JSON on a TCP port (ctrl_tcp), a 1 kHz tone as what
# it says, every call's audio recorded as WAV files in baresip/recordings. It
# answers only when told to (accept), or at once after "answermode auto".
start_baresip() {
  local dir=$state/baresip
  rm -rf "$dir"
  mkdir -p "$dir/recordings"
  # Longer than any call: baresip hangs up when its source ends.
  sox -n -r 8000 -c 1 -b 16 "$dir/tone.wav" synth 120 sine 1000 vol 0.5
  cat >"$dir/config" <<EOF
poll_method epoll
sip_listen 127.0.0.1:$BARESIP_PORT
net_interface 127.0.0.1
dns_server 127.0.0.1:53
module_path /usr/lib/baresip/modules
module g711.so
module aufile.so
module sndfile.so
module_app account.so
module_app menu.so
module_app ctrl_tcp.so
ctrl_tcp_listen 127.0.0.1:$BARESIP_CTRL_PORT
audio_source aufile,$dir/tone.wav
audio_player aufile,/dev/null
audio_alert aufile,/dev/null
snd_path $dir/recordings
rtp_ports 16000-16998
EOF
  echo "<sip:1001@127.0.0.1:$SIP_PORT;transport=udp>;auth_pass=pw1001;answermode=manual;audio_codecs=PCMU/8000/1,PCMA/8000/1;regint=600" \
      >"$dir/accounts"
  baresip -f "$dir" </dev/null >"$state/baresip.log" 2>&1 &
  echo $! >"$state/baresip.pid"
  wait_for_port tcp "$BARESIP_CTRL_PORT"
  for _ in $(seq 50); do
    grep -q "^1001@.* 200 OK" "$state/baresip.log" && return 0
    sleep 0.1
  done
  echo "peers: baresip did not register" >&2
  return 1
}

wait_for_port() { # proto port
  for _ in $(seq 50); do
    if ss -Hln"${1:0:1}" "sport = :$2" | grep -q .; then return 0; fi
    sleep 0.1
  done
  echo "peers: nothing listens on $1 port $2" >&2
  return 1
}

case $action in
  start)
    mkdir -p "$state"
    stop_all
    stund -h 127.0.0.1 -a 127.0.0.2 -p "$STUN_PORT" -o $((STUN_PORT + 1)) >"$state/stund.log" 2>&1 &
    echo $! >"$state/stund.pid"
    wait_for_port udp "$STUN_PORT"
    if [ -f "$ROOT/tests/peers/http_server.py" ]; then
      python3 "$ROOT/tests/peers/http_server.py" --port "$HTTP_PORT" >"$state/http.log" 2>&1 &
      echo $! >"$state/http.pid"
      wait_for_port tcp "$HTTP_PORT"
    fi
    # The registrar on this run's own port; it forks, the pid file names the
    # main process.
    sed "s/^listen=udp:127.0.0.1:15070$/listen=udp:127.0.0.1:$SIP_PORT/" \
        "$ROOT/tests/peers/kamailio-loopback.cfg" >"$state/kamailio.cfg"
    kamailio -f "$state/kamailio.cfg" -P "$state/kamailio.pid" -E >"$state/kamailio.log" 2>&1
    wait_for_port udp "$SIP_PORT"
    # A second registrar on the next port that answers a too-short Expires
    # with 423.
    if [ -f "$ROOT/tests/peers/kamailio-423.cfg" ]; then
      sed "s/^listen=udp:127.0.0.1:15071$/listen=udp:127.0.0.1:$((SIP_PORT + 1))/" \
          "$ROOT/tests/peers/kamailio-423.cfg" >"$state/kamailio-423.cfg"
      kamailio -f "$state/kamailio-423.cfg" -P "$state/kamailio-423.pid" -E >"$state/kamailio-423.log" 2>&1
      wait_for_port udp $((SIP_PORT + 1))
    fi
    start_baresip ;;
  stop) stop_all ;;
  *) echo "usage: peers.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
