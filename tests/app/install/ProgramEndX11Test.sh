#!/usr/bin/env bash
# The real program on a virtual X screen with a window manager (openbox),
# driven with keys by xdotool: a tool form that closes while a catalogue form
# holds the main window leaves the main window blocked, "Datei -> Beenden"
# then ends nothing, and the typed record is not lost.
#   1. Extras -> "Stationen wechseln...";
#   2. Kataloge -> Bereiche, Neu, a code and a name typed;
#   3. "Stationen wechseln" closed: the main window stays blocked;
#   4. Datei -> Beenden: the program goes on with the record;
#   5. the form's close request asks about the record; "Ja" saves it into
#      the database and closes the form;
#   6. Datei -> Beenden then ends the program, with status 0.
#
#   ProgramEndX11Test.sh <build>
#
# Exits 77 (skipped) only when the X tools are not installed.
set -euo pipefail
BUILD="$(cd "$1" && pwd -P)"

source "$(dirname "${BASH_SOURCE[0]}")/X11Program.sh"

# 1. Extras -> "Stationen wechseln..." (the menu's first item).
open_from_menu e Return "Extras -> Stationen wechseln"
TOOL="$OPENED"

# 2. Kataloge -> Bereiche, Neu, a code and a name.
open_from_menu k b "Kataloge -> Bereiche" "$TOOL"
FORM="$OPENED"
new_record X11END
xdotool key Tab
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

# 5. The record is still in the form: its close request asks about it, and
# "Ja" saves it.
activate "$FORM" || fail "the form takes no focus"
xdotool key alt+F4
wait_for new_window "$MAIN" "$FORM" >/dev/null || fail "closing the form with the typed record asked nothing"
QUESTION="$(new_window "$MAIN" "$FORM")"
alive || fail "the program ended"
echo "ok: the typed record is still in the form and asked about"
wait_for is_active "$QUESTION" || fail "the question about the typed record does not have the keys"
xdotool key j
saved() { stored "SELECT BA_CODE, BA_BEZEICH FROM MV_BEREICH" | grep -qx 'X11END|Station 9 X11'; }
wait_for saved || fail "\"Ja\" did not save the typed record: $(stored "SELECT BA_CODE, BA_BEZEICH FROM MV_BEREICH")"
wait_for gone "$FORM" || fail "the form stays open after its record was saved"
echo "ok: \"Ja\" saved the typed record and closed the form"

# 6. Nothing holds the main window now: Datei -> Beenden ends the program.
activate "$MAIN" || fail "the main window takes no focus after the form closed"
xdotool key alt+d
sleep 0.3
xdotool key b
ended() { ! alive; }
wait_for ended || fail "Datei -> Beenden did not end the program after the record was saved"
STATUS=0
wait "$PROGRAM" || STATUS=$?
[ "$STATUS" -eq 0 ] || fail "Datei -> Beenden ended the program with status $STATUS"
echo "ok: Datei -> Beenden ends the program once the record is saved, with status 0"
