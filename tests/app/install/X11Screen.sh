# Sourced: x11_screen <width>x<height> <folder> starts Xvfb with one screen of
# that size on a display number of its own, and openbox on it, and exports
# DISPLAY. The ids of both go into X11_PIDS for the caller to end. On failure
# it prints the logs (kept in the folder) and returns 1.
X11_PIDS=()
x11_screen() {
  local size="$1" work="$2" i
  # The server picks a free display number and writes it to fd 3 once it
  # takes connections.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  X11_PIDS+=($!)
  for i in $(seq 1 300); do
    grep -q '^[0-9]' "$work/display" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^[0-9]' "$work/display" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb named no display" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$work/display" | tr -d '[:space:]')"

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  X11_PIDS+=($!)
  # A loaded machine (the checked build's tests beside it) can take a while.
  for i in $(seq 1 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  cat "$work/openbox.log" >&2
  echo "openbox did not start on $DISPLAY" >&2
  return 1
}
