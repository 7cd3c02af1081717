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

source "$(dirname "${BASH_SOURCE[0]}")/../install/X11Screen.sh"
# openbox with no settings of the user's.
mkdir -p "$WORK/config" "$WORK/cache"
HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" x11_screen 1366x768 "$WORK" ||
  { echo "FAIL: no X screen with a window manager" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
