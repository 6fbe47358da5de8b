# xvfb.sh - sourced, not run.  A private X server for the tests and the demo
# tour: Xvfb picks a free display number itself (-displayfd), so parallel
# users never collide, and only the process started here is ever stopped.
#
#   xvfb_start    starts it, exports DISPLAY, sets XVFB_PID
#   xvfb_stop     stops exactly that process (safe to call twice)

XVFB_PID=""
XVFB_DIR=""

xvfb_start() {
  XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX")
  # Exists before the loop below reads it, however late Xvfb starts.
  : >"$XVFB_DIR/display"
  # The game opens a 2600 x 1550 window; the screen must hold all of it.
  # -noreset: by default the server resets each time its last client leaves,
  # and a test that connects during that reset is refused.
  Xvfb -displayfd 3 -screen 0 2600x1550x24 -nolisten tcp -noreset \
    3>"$XVFB_DIR/display" >"$XVFB_DIR/log" 2>&1 &
  XVFB_PID=$!
  local waited=0
  # The number arrives followed by a newline once the server accepts clients.
  until [[ $(wc -l <"$XVFB_DIR/display") -ge 1 ]]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "Xvfb failed to start:" >&2
      cat "$XVFB_DIR/log" >&2
      XVFB_PID=""
      return 1
    fi
    if ((waited >= 200)); then
      echo "Xvfb did not report a display within 20 s" >&2
      xvfb_stop
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  export DISPLAY=":$(head -n 1 "$XVFB_DIR/display")"
  echo "Started Xvfb on $DISPLAY (pid $XVFB_PID)"
}

xvfb_stop() {
  if [[ -n "$XVFB_PID" ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
  if [[ -n "$XVFB_DIR" ]]; then
    rm -rf "$XVFB_DIR"
    XVFB_DIR=""
  fi
}
