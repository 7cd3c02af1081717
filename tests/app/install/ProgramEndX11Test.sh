#!/usr/bin/env bash
# The real program on a virtual X screen with a window manager (openbox),
# driven with keys by xdotool: a tool form that closes while a catalogue form
# holds the main window leaves the main window blocked, "Datei -> Beenden"
# then ends nothing, and the typed record stays in the form.
#   1. Extras -> "Stationen wechseln...";
#   2. Kataloge -> Bereiche, Neu, a name typed;
#   3. "Stationen wechseln" closed: the main window stays blocked;
#   4. Datei -> Beenden: the program goes on with the record;
#   5. the form's close request asks about the record.
#
#   ProgramEndX11Test.sh <build>
#
# Exits 77 (skipped) only when the X tools are not installed.
set -euo pipefail
BUILD="$(cd "$1" && pwd -P)"

source "$(dirname "${BASH_SOURCE[0]}")/X11Program.sh"

# The one window that is not among the ids given.
new_window() {
  local w known
  for w in $(windows); do
    known=0
    for k in "$@"; do [ "$w" = "$k" ] && known=1; done
    [ "$known" -eq 0 ] && { echo "$w"; return 0; }
  done
  return 1
}
shown() { windows | grep -qx "$1"; }
gone() { ! shown "$1"; }

# 1. Extras -> "Stationen wechseln..." (the menu's first item).
activate "$MAIN" || fail "the main window takes no focus"
xdotool key alt+e
sleep 0.3
xdotool key Return
wait_for new_window "$MAIN" >/dev/null || fail "Extras -> Stationen wechseln opened no form"
TOOL="$(new_window "$MAIN")"

# 2. Kataloge -> Bereiche, Neu, a name.
activate "$MAIN" || fail "the main window takes no focus with Stationen wechseln open"
xdotool key alt+k
sleep 0.3
xdotool key b
wait_for new_window "$MAIN" "$TOOL" >/dev/null || fail "Kataloge -> Bereiche opened no form"
FORM="$(new_window "$MAIN" "$TOOL")"
wait_for is_active "$FORM" || activate "$FORM" || fail "the form takes no focus"
xdotool key alt+n
sleep 0.3
xdotool type --delay 15 "Station 9 X11"

# 3. "Stationen wechseln" closed by its close request.
activate "$TOOL" || fail "Stationen wechseln takes no focus"
xdotool key alt+F4
wait_for gone "$TOOL" || fail "Stationen wechseln did not close"
echo "ok: Stationen wechseln closed while the catalogue form is open"

# 4. Datei -> Beenden: blocked, the program and the record stay.
xdotool windowactivate "$MAIN" 2>/dev/null || true
sleep 0.3
xdotool key alt+d
sleep 0.3
xdotool key b
sleep 1
alive || fail "Datei -> Beenden ended the program over the typed record"
shown "$FORM" || fail "the catalogue form is gone after Datei -> Beenden"
echo "ok: the main window stays blocked, and Datei -> Beenden ends nothing"

# 5. The record is still in the form: its close request asks about it.
activate "$FORM" || fail "the form takes no focus"
xdotool key alt+F4
wait_for new_window "$MAIN" "$FORM" >/dev/null || fail "closing the form with the typed record asked nothing"
alive || fail "the program ended"
echo "ok: the typed record is still in the form and asked about"
