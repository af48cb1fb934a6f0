# Test services, sourced by the test command: a virtual display and a sound
# server with a null sink whose monitor records what is played.
SERVICE_PIDS=()

start_display() {
  local n
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
  done
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  SERVICE_PIDS+=($!)
  export DISPLAY=:$n
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  # A wineserver started without a display would serve the tests without one.
  WINEPREFIX=$BUILD_DIR/wineprefix wineserver -k 2>/dev/null || true
}

start_sound() {
  pulseaudio --check 2>/dev/null && return
  pulseaudio -D --exit-idle-time=-1 --system=false -n \
    --load="module-null-sink sink_name=vsink" --load="module-native-protocol-unix" 2>/dev/null
  STARTED_SOUND=1
}

stop_services() {
  local pid
  for pid in "${SERVICE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${STARTED_SOUND:-}" ]; then pulseaudio --kill 2>/dev/null || true; fi
}
