#!/usr/bin/env bash
# Starts or stops the real protocol peers that the network tests talk to, on
# loopback only: a classic STUN server, the tests' HTTP server and a SIP
# registrar (kamailio).
#   peers.sh start|stop STATE_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
action=$1 state=$2
STUN_PORT=${PBASE_STUN_PORT:-13478}
HTTP_PORT=${PBASE_HTTP_PORT:-18080}
SIP_PORT=${PBASE_SIP_PORT:-15070}

stop_all() {
  local pidfile
  for pidfile in "$state"/*.pid; do
    [ -f "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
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
    fi ;;
  stop) stop_all ;;
  *) echo "usage: peers.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
