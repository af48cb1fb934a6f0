#!/usr/bin/env bash
# A real call on this machine: installs what is missing, builds, starts a
# sound server with a null sink, a SIP provider (kamailio), a far-end phone
# (baresip as 1001, answering at once and speaking a sentence) and the
# provider's balance and rate web service, all on loopback; then runs the
# phone window as 1000 on the user's display (or a virtual one), driven by
# the demo driver: it logs in, calls 1001, hangs up after CALL_SECONDS and
# closes the phone. What the phone plays is recorded and its level reported;
# under the virtual display pictures of the window are saved. With
# --headless the headless phone makes the call instead. Everything it
# started stops at the end or on Ctrl-C.
#   demo.sh [--headless] [CALL_SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
HEADLESS=
if [ "${1:-}" = --headless ]; then HEADLESS=1; shift; fi
CALL_SECONDS=${1:-6}
STATE=$BUILD_DIR/demo

bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh"

source "$ROOT/scripts/services.sh"
rm -rf "$STATE"
mkdir -p "$STATE/baresip"
# The demo's own Wine prefix: stopping its server at the end touches nothing else.
export WINEPREFIX=$STATE/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

cleanup() {
  trap - EXIT INT TERM
  local pidfile pid
  # The far-end phone before the provider: it unregisters on its way out.
  for pidfile in "$STATE"/recorder.pid "$STATE"/baresip.pid "$STATE"/kamailio.pid "$STATE"/http.pid; do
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
    wait_for_phone 300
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

# The user's display when it answers; else a virtual one, whose pictures
# of the window are kept.
PICTURES=
if [ -z "$HEADLESS" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "demo: the phone window opens on your display $DISPLAY"
else
  start_display
  [ -n "$HEADLESS" ] || PICTURES=$STATE/pictures
fi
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

# The provider's web service: the balance page answers "Balance: 10.00",
# the rate of any number is 0.50 a minute.
HTTP_PORT=$(free_port_pair)
setsid python3 "$ROOT/tests/peers/http_server.py" --port "$HTTP_PORT" >"$STATE/http.log" 2>&1 &
echo $! >"$STATE/http.pid"
echo "demo: balance and rate served on http://127.0.0.1:$HTTP_PORT"

windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

# The phone's settings: the INI file beside the program; its trace, errors
# only, goes to the demo's directory (at the detailed levels a transport
# traced from two threads can deadlock the trace). The headless phone has
# its account there and reads the password on standard input; the window
# asks for the account in its login dialog, answered by the driver.
if [ -n "$HEADLESS" ]; then
  PHONE=$BUILD_DIR/VarnelHeadless.exe
  INI=${PHONE%.exe}.INI
  ACCOUNT='SipRegistrarLogin=1000\r\n'
  rm -f "$INI"
  PROGRAM=("$PHONE" --call 1001 --length "$CALL_SECONDS" --loopback)
else
  # The phone runs from an installation folder of the demo's own.
  mkdir -p "$STATE/phone"
  for file in Varnel.exe logo.bmp ringin.wav callstart.wav calldrop.wav; do
    cp "$BUILD_DIR/$file" "$STATE/phone/"
  done
  INI=$STATE/phone/Varnel.INI
  ACCOUNT=
  printf '[Main]\r\nCheckForUpdate=0\r\nBalanceServer=127.0.0.1:%s\r\nBalancePage=/say/demo/balance?Balance%%3A%%2010.00\r\nBalancePattern=Balance:\r\nRateUrl=http://127.0.0.1:%s/say/demo/rate/{NUMBER}?0.50\r\n' \
      "$HTTP_PORT" "$HTTP_PORT" >"$INI"
  [ -z "$PICTURES" ] || mkdir -p "$PICTURES"
  PROGRAM=("$BUILD_DIR/VarnelDemoDriver.exe" "$(windows_path "$STATE/phone")" 1000 pw1000 1001 "$CALL_SECONDS")
  [ -z "$PICTURES" ] || PROGRAM+=("$(windows_path "$PICTURES")")
fi
printf "[SIP]\r\n${ACCOUNT}SipRegistrarAddress=127.0.0.1:%s\r\nSipProxyAddress=127.0.0.1:%s\r\n[Trace]\r\nTraceLevel=1\r\nTraceFile=%s\r\n" \
    "$SIP_PORT" "$SIP_PORT" "$(windows_path "$STATE/phone-trace.txt")" >>"$INI"

RECORDING=$STATE/received.wav
# Records the null sink's monitor while the call is connected.
follow_phone() {
  local line
  while IFS= read -r line; do
    line=${line%$'\r'}
    echo "phone: $line"
    [ "$line" != "driver: done" ] || break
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
# Standard input is a pipe the script holds: the headless phone's password,
# and "quit" on Ctrl-C. The phone (or the driver) runs in the background so
# that Ctrl-C reaches the script at once.
mkfifo "$STATE/phone.in"
{ trap '' INT; setsid "$ROOT/scripts/wine-run.sh" "${PROGRAM[@]}" \
    <"$STATE/phone.in" 2>"$STATE/phone.log" | follow_phone; echo "${PIPESTATUS[0]}" >"$STATE/phone.done"; } &
exec 3>"$STATE/phone.in"
PHONE_INPUT_OPEN=1
[ -z "$HEADLESS" ] || echo pw1000 >&3
while ! wait_for_phone 10; do :; done
exec 3>&-
PHONE_INPUT_OPEN=

# The window's pictures as PNG files.
for picture in registered connected ended; do
  [ -f "$PICTURES/$picture.bmp" ] || continue
  convert "$PICTURES/$picture.bmp" "$PICTURES/$picture.png" && rm "$PICTURES/$picture.bmp"
  echo "demo: picture of the window, $picture: $PICTURES/$picture.png"
done

[ "$(cat "$STATE/phone.done")" = 0 ] || { echo "demo: the phone's run failed (see $STATE/phone.log)" >&2; exit 1; }
if [ -s "$RECORDING" ]; then
  rms=$(sox "$RECORDING" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')
  seconds=$(soxi -D "$RECORDING")
  level=$(python3 -c "import math; r=float('$rms'); print('%.1f' % (20 * math.log10(r)) if r > 0 else '-inf')")
  echo "demo: received audio: ${seconds} s recorded, RMS level $level dBFS"
else
  echo "demo: no audio was recorded (the call did not connect)"
  exit 1
fi
