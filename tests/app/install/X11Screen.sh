# Sourced: x11_screen <width>x<height> <folder> starts Xvfb with one screen of
# that size on a display number of its own, and openbox on it, and exports
# DISPLAY. The ids of both go into X11_PIDS for the caller to end. On failure
# it prints the logs (kept in the folder) and returns 1.
X11_PIDS=()

# Runs "$@" every tenth of a second until it succeeds, for at most $1 tenths.
x11_within() {
  local tenths="$1" i
  shift
  for i in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

x11_screen() {
  local size="$1" work="$2" attempt server wm
  x11_named() { grep -q '^[0-9]' "$work/display" 2>/dev/null; }
  x11_reachable() { xprop -root >/dev/null 2>&1; }
  x11_managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  # A server that ends as another starts can take the new one's socket with
  # it (the number was free, its socket file goes): such a display is given
  # up and a new one started.
  for attempt in 1 2 3 4 5; do
    : >"$work/display"
    # The server picks a free display number and writes it to fd 3 once it
    # takes connections.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    server=$!
    X11_PIDS+=("$server")
    x11_within 300 x11_named || { cat "$work/xvfb.log" >&2; echo "Xvfb named no display" >&2; return 1; }
    export DISPLAY=":$(head -n 1 "$work/display" | tr -d '[:space:]')"
    if x11_within 100 x11_reachable; then
      openbox --sm-disable >"$work/openbox.log" 2>&1 &
      wm=$!
      X11_PIDS+=("$wm")
      # A loaded machine (the checked build's tests beside it) can take a while.
      x11_wm_up() { x11_managed || ! kill -0 "$wm" 2>/dev/null; }
      x11_within 600 x11_wm_up
      x11_managed && return 0
      kill "$wm" 2>/dev/null || true
    fi
    echo "no usable X screen on $DISPLAY (attempt $attempt)" >&2
    [ -f "$work/openbox.log" ] && cat "$work/openbox.log" >&2
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  echo "openbox did not start on a screen of its own" >&2
  return 1
}
