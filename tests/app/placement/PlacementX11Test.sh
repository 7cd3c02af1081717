#!/usr/bin/env bash
# Runs a test program on a virtual screen of its own with a window manager
# (openbox), the program on Qt's xcb platform:
#   [MERAVO_SCREEN_SIZE=<width>x<height>] PlacementX11Test.sh <program> [arguments]
# The screen is 1366 x 768 unless MERAVO_SCREEN_SIZE says otherwise; the
# program finds the window manager's process id in MERAVO_WM_PID.
#
# Exits 77 (skipped) only when the X tools are not installed.
set -uo pipefail

for tool in Xvfb openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup installs it)"; exit 77; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/meravo-placement.XXXXXX")"
# The X server and the window manager end with this script.
trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$WORK"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../install/X11Screen.sh"
# openbox with no settings of the user's.
mkdir -p "$WORK/config" "$WORK/cache"
HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" x11_screen "${MERAVO_SCREEN_SIZE:=1366x768}" "$WORK" ||
  { echo "FAIL: no X screen with a window manager" >&2; exit 1; }

# The window manager's id, for tests that hold it to make its answers late.
MERAVO_WM_PID="${X11_PIDS[-1]}" MERAVO_SCREEN_SIZE="$MERAVO_SCREEN_SIZE" QT_QPA_PLATFORM=xcb "$@"
