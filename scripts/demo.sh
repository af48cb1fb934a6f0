#!/usr/bin/env bash
# A real call on this machine: installs what is missing, builds, starts a
# virtual display, a sound server with a null sink, a SIP provider (kamailio)
# and a far-end phone (baresip as 1001, answering at once and speaking a
# sentence), all on loopback; then runs the headless phone as 1000 calling
# 1001, records what it plays and reports the level. Everything it started
# stops at the end or on Ctrl-C.
#   demo.sh [CALL_SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CALL_SECONDS=${1:-6}
STATE=$BUILD_DIR/demo

bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh"
PHONE=$BUILD_DIR/VarnelHeadless.exe

source "$ROOT/scripts/services.sh"
rm -rf "$STATE"
mkdir -p "$STATE/baresip"
# The demo's own Wine prefix: stopping its server at the end touches nothing else.
export WINEPREFIX=$STATE/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

cleanup() {
  trap - EXIT INT TERM
  local pidfile pid
  # The far-end phone before the provider: it unregisters on its way out.
  for pidfile in "$STATE"/recorder.pid "$STATE"/baresip.pid "$STATE"/kamailio.pid; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$pidfile"
  done
  [ -z "${PHONE_INPUT_OPEN:-}" ] || exec 3>&-
  wineserver -k 2>/dev/null || true
  stop_services
}
# Ctrl-C reaches the script alone (the programs it starts run in sessions of
# their own): the phone is told to quit (it ends its call and unregisters),
# then everything else stops.
interrupted() {
  echo "demo: interrupted, stopping the phone"
  if [ -n "${PHONE_INPUT_OPEN:-}" ]; then
    echo quit >&3 || true
    wait_for_phone 150
  fi
  exit 130
}
wait_for_phone() { # tenths of a second
  for _ in $(seq "$1"); do
    [ -f "$STATE/phone.done" ] && return 0
    sleep 0.1
  done
  return 1
}
trap cleanup EXIT
trap interrupted INT TERM

start_display
start_sound
echo "demo: display $DISPLAY, sound server with null sink 'vsink'"

SIP_PORT=$(free_port_pair)
BARESIP_PORT=$(free_port_pair)
sed "s/^listen=udp:127.0.0.1:15070$/listen=udp:127.0.0.1:$SIP_PORT/" \
    "$ROOT/tests/peers/kamailio-loopback.cfg" >"$STATE/kamailio.cfg"
setsid kamailio -f "$STATE/kamailio.cfg" -P "$STATE/kamailio.pid" -E >"$STATE/kamailio.log" 2>&1
echo "demo: kamailio on udp 127.0.0.1:$SIP_PORT"

# The far end's voice: a sentence at 8 kHz, mono, 16 bits, repeated past
# the call's end (baresip hangs up when its source ends).
espeak-ng -w "$STATE/sentence-raw.wav" "Hello. This is the far end of a real call on the loopback interface. Can you hear me?"
sox "$STATE/sentence-raw.wav" -r 8000 -c 1 -b 16 "$STATE/baresip/sentence.wav" pad 0 0.5 repeat 20
cat >"$STATE/baresip/config" <<CONFIG
poll_method epoll
sip_listen 127.0.0.1:$BARESIP_PORT
net_interface 127.0.0.1
dns_server 127.0.0.1:53
module_path /usr/lib/baresip/modules
module g711.so
module aufile.so
module_app account.so
module_app menu.so
audio_source aufile,$STATE/baresip/sentence.wav
audio_player aufile,/dev/null
audio_alert aufile,/dev/null
rtp_ports 16000-16998
CONFIG
echo "<sip:1001@127.0.0.1:$SIP_PORT;transport=udp>;auth_pass=pw1001;answermode=auto;audio_codecs=PCMU/8000/1,PCMA/8000/1;regint=600" \
    >"$STATE/baresip/accounts"
setsid baresip -f "$STATE/baresip" </dev/null >"$STATE/baresip.log" 2>&1 &
echo $! >"$STATE/baresip.pid"
for _ in $(seq 100); do grep -q "^1001@.* 200 OK" "$STATE/baresip.log" && break; sleep 0.1; done
grep -q "^1001@.* 200 OK" "$STATE/baresip.log" || { echo "demo: baresip did not register" >&2; exit 1; }
echo "demo: baresip registered as 1001, answering at once"

# The phone's settings: the INI file beside the program; the password goes
# in on standard input; its trace, errors only, goes to the demo's directory
# (at the detailed levels a transport traced from two threads can deadlock
# the trace).
printf '[SIP]\r\nSipRegistrarAddress=127.0.0.1:%s\r\nSipProxyAddress=127.0.0.1:%s\r\nSipRegistrarLogin=1000\r\n[Trace]\r\nTraceLevel=1\r\nTraceFile=%s\r\n' \
    "$SIP_PORT" "$SIP_PORT" "Z:${STATE//\//\\}\\phone-trace.txt" >"${PHONE%.exe}.INI"

RECORDING=$STATE/received.wav
# Records the null sink's monitor while the call is connected.
follow_phone() {
  local line
  while IFS= read -r line; do
    line=${line%$'\r'}
    echo "phone: $line"
    case $line in
      "call: Connected"*)
        parecord --device=vsink.monitor --rate=8000 --channels=1 --format=s16le --file-format=wav "$RECORDING" &
        echo $! >"$STATE/recorder.pid" ;;
      "hanging up"*|"call: Disconnected"*)
        if [ -f "$STATE/recorder.pid" ]; then
          kill "$(cat "$STATE/recorder.pid")" 2>/dev/null || true
          rm -f "$STATE/recorder.pid"
        fi ;;
    esac
  done
}
echo "demo: the phone registers as 1000 and calls 1001 for $CALL_SECONDS s (Ctrl-C ends it)"
# Standard input is a pipe the script holds: the password, and "quit" on
# Ctrl-C. The phone runs in the background so that Ctrl-C reaches the
# script at once.
mkfifo "$STATE/phone.in"
{ trap '' INT; setsid "$ROOT/scripts/wine-run.sh" "$PHONE" --call 1001 --length "$CALL_SECONDS" --loopback \
    <"$STATE/phone.in" 2>"$STATE/phone.log" | follow_phone; touch "$STATE/phone.done"; } &
exec 3>"$STATE/phone.in"
PHONE_INPUT_OPEN=1
echo pw1000 >&3
while ! wait_for_phone 10; do :; done
exec 3>&-
PHONE_INPUT_OPEN=

if [ -s "$RECORDING" ]; then
  rms=$(sox "$RECORDING" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')
  seconds=$(soxi -D "$RECORDING")
  level=$(python3 -c "import math; r=float('$rms'); print('%.1f' % (20 * math.log10(r)) if r > 0 else '-inf')")
  echo "demo: received audio: ${seconds} s recorded, RMS level $level dBFS"
else
  echo "demo: no audio was recorded (the call did not connect)"
  exit 1
fi
