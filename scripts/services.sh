# Test services, sourced by the test command: a virtual display, and a sound
# server with a null sink whose monitor records what is played. Each build
# tree gets services of its own, so that two test runs on one machine never
# play into or record from each other.
SERVICE_PIDS=()

start_display() {
  local n
  for n in $(seq 90 160); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
  done
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  SERVICE_PIDS+=($!)
  export DISPLAY=:$n PBASE_NO_WINDOW_MANAGER=1
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  # A wineserver started without a display would serve the tests without one.
  WINEPREFIX=$BUILD_DIR/wineprefix wineserver -k 2>/dev/null || true
}

# A private PulseAudio daemon: its socket lives in the build tree, and Wine's
# sound driver finds it through PULSE_RUNTIME_PATH.
start_sound() {
  export PULSE_RUNTIME_PATH=$BUILD_DIR/pulse
  mkdir -p "$PULSE_RUNTIME_PATH"
  pulseaudio --check 2>/dev/null && return
  pulseaudio -D --exit-idle-time=-1 --system=false -n \
    --load="module-null-sink sink_name=vsink" --load="module-native-protocol-unix" 2>/dev/null
  STARTED_SOUND=1
  # Wine keeps its device list per wineserver: let the next one see the sink.
  WINEPREFIX=$BUILD_DIR/wineprefix wineserver -k 2>/dev/null || true
}

stop_services() {
  local pid
  for pid in "${SERVICE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${STARTED_SOUND:-}" ]; then pulseaudio --kill 2>/dev/null || true; fi
}

# Picks a free loopback port pair base for a peer: the first P from a random
# start such that nothing listens on P or P+1 (TCP or UDP).
free_port_pair() {
  local p
  for _ in $(seq 200); do
    p=$(( (RANDOM % 2000) * 2 + 20000 ))
    if ! ss -Htuln "( sport = :$p or sport = :$((p + 1)) )" | grep -q .; then
      echo $p
      return
    fi
  done
  echo "services: no free port pair" >&2
  return 1
}
