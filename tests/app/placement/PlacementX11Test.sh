#!/usr/bin/env bash
# Runs a test program on a virtual 1366 x 768 screen of its own with a window
# manager (openbox), the program on Qt's xcb platform:
#   PlacementX11Test.sh <program> [arguments]
#
# Exits 77 (skipped) only when the X tools are not installed.
set -uo pipefail

for tool in Xvfb openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup installs it)"; exit 77; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/meravo-placement.XXXXXX")"
# The X server and the window manager end with this script.
trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$WORK"' EXIT

# Up to 20 s, in tenths, for a condition.
within_20s() {
  local i
  for i in $(seq 1 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The server picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
named() { grep -q '^[0-9]' "$WORK/display"; }
within_20s named || { cat "$WORK/xvfb.log" >&2; echo "FAIL: Xvfb named no display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$WORK/display" | tr -d '[:space:]')"

# openbox with no settings of the user's.
mkdir -p "$WORK/config" "$WORK/cache"
HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" \
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
within_20s managed || { cat "$WORK/openbox.log" >&2; echo "FAIL: openbox did not start on $DISPLAY" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
