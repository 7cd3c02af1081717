#!/usr/bin/env bash
# The real program on a virtual X screen with a window manager (openbox),
# driven with keys by xdotool: when a message box closes, the window that
# asked is active again and the keys typed next go on in its field.
#   e. the login's "wrong password" box: the password typed next logs in;
#   a. a catalogue form's close question, answered "Abbrechen";
#   b. a refused save (no designation);
#   c. a search that finds nothing;
#   d. the area plan editor's close question, answered "Abbrechen";
#   f. Katalog Personal opened from the plan editor: the editor's close
#      question answered "Nein", then Personal's "Abbrechen": Personal, the
#      window asked about, has the keys, not the editor;
#   g. a refused duplicate code: the code typed next replaces it;
#   h. Alt held over D (Datei from habit), then B: the new record stays;
#   i. a save without group: the code typed after the box is the group's;
#   j. Tab into the group grid: the code typed there is the group's;
#   k. a refused code in a plan editor and Ctrl+Tab: the code typed next
#      goes into the refused cell.
# What was typed after a box is read back from the demo installation's
# database (or, for the search, seen in the next search's answer).
#
#   BoxFocusX11Test.sh <build>
#
# Exits 77 (skipped) only when the X tools are not installed.
set -euo pipefail
BUILD="$(cd "$1" && pwd -P)"

X11_OWN_LOGIN=1
source "$(dirname "${BASH_SOURCE[0]}")/X11Program.sh"

# The box that "$@" left open over the windows given, in BOX; it must have
# the keys.
box_over() {
  local what="$1"
  shift
  wait_for new_window "$@" >/dev/null || fail "$what showed no box"
  BOX="$(new_window "$@")"
  wait_for is_active "$BOX" || fail "the box of $what does not have the keys"
}
# Closes BOX with the key given and checks that the window that asked is active again.
answer_box() {
  local key="$1" asking="$2" what="$3"
  xdotool key "$key"
  wait_for gone "$BOX" || fail "the box of $what did not close"
  wait_for is_active "$asking" ||
    fail "after the box of $what the active window is \"$(title "$(active)")\", not \"$(title "$asking")\""
}
areas() { stored "SELECT BA_CODE, BA_BEZEICH FROM MV_BEREICH"; }

# e. A wrong password, then the right one typed without touching the field.
xdotool key ctrl+a && xdotool type --delay 15 SUPERVISOR
xdotool key Tab ctrl+a && xdotool type --delay 15 "falsch-$PASSWORD"
xdotool key Return
box_over "a wrong password" "$LOGIN"
answer_box Return "$LOGIN" "a wrong password"
xdotool type --delay 15 "$PASSWORD"
xdotool key Return
wait_for_main
echo "ok: after \"wrong password\" the password field takes the keys"

open_from_menu k b "Kataloge -> Bereiche"
FORM="$OPENED"

# a. Neu, a code begun, the close question answered "Abbrechen": the code
# goes on where it was, and the record saves.
new_record BOXA
xdotool key alt+F4
box_over "the form's close question" "$MAIN" "$FORM"
answer_box Escape "$FORM" "the form's close question"
xdotool type --delay 15 "KEY"
xdotool key Tab
xdotool type --delay 15 "Abbrechen gefragt"
xdotool key alt+s
saved_a() { areas | grep -qx 'BOXAKEY|Abbrechen gefragt'; }
wait_for saved_a || fail "the keys after \"Abbrechen\" did not go on in the code field: $(areas | tail -n 3)"
echo "ok: after the close question the form's field takes the keys"

# b. Neu, a code, Speichern without a designation: refused; the designation
# typed after the box saves.
new_record BOXB
xdotool key alt+s
box_over "a save without designation" "$MAIN" "$FORM"
answer_box Return "$FORM" "a save without designation"
xdotool type --delay 15 "Nachgetragen"
xdotool key alt+s
saved_b() { areas | grep -qx 'BOXB|Nachgetragen'; }
wait_for saved_b || fail "the designation typed after the refused save was not saved: $(areas | tail -n 3)"
echo "ok: after a refused save the form's field takes the keys"

# c. A search that finds nothing; the search typed after the box runs too.
# The search row has no key of its own: a click puts the caret in it.
xdotool mousemove --window "$FORM" 132 316 click 1
sleep 0.3
xdotool type --delay 15 "ZZQ"
xdotool key Return
box_over "a search without result" "$MAIN" "$FORM"
answer_box Return "$FORM" "a search without result"
xdotool type --delay 15 "ZZY"
xdotool key Return
box_over "the search typed after the box" "$MAIN" "$FORM"
answer_box Return "$FORM" "the search typed after the box"
echo "ok: after a search without result the search row takes the keys"
xdotool key alt+F4
wait_for gone "$FORM" || fail "the catalogue form did not close"

# d. Bearbeiten -> Bereiche: a plan line, its remark begun, the close
# question answered "Abbrechen"; the remark goes on and "Ja" saves it.
open_from_menu b b "Bearbeiten -> Bereiche"
EDITOR="$OPENED"
remarks() { stored "SELECT PLA_BEMERKUNG FROM MV_PLANUNG"; }
# The first line of the first group, then the remark box.
xdotool mousemove --window "$EDITOR" 99 71 click 1
sleep 1
xdotool mousemove --window "$EDITOR" 403 598 click 1
sleep 0.3
xdotool type --delay 15 "Nass"
xdotool key alt+F4
box_over "the plan editor's close question" "$MAIN" "$EDITOR"
answer_box Escape "$EDITOR" "the plan editor's close question"
xdotool type --delay 15 "wischen"
xdotool key alt+F4
box_over "the plan editor's second close question" "$MAIN" "$EDITOR"
xdotool key j
saved_d() { remarks | grep -qx 'Nasswischen'; }
wait_for saved_d || fail "the remark typed after \"Abbrechen\" was not saved as typed: $(remarks | grep . || true)"
wait_for gone "$EDITOR" || fail "the plan editor stays open after \"Ja\""
echo "ok: after the plan editor's question its field takes the keys"

# f. The plan editor again, Neu; Insert in its "Wer ?" grid opens Katalog
# Personal, where Neu and a code are begun. The editor's close box: "Nein" to
# its own question, then "Abbrechen" to Personal's. The code goes on in
# Personal.
open_from_menu b b "Bearbeiten -> Bereiche, again"
EDITOR="$OPENED"
xdotool key alt+n
sleep 1
xdotool key alt+p
sleep 0.3
xdotool key Insert
wait_for new_window "$MAIN" "$EDITOR" >/dev/null || fail "Insert in the plan editor's \"Wer ?\" opened no window"
STAFF="$(new_window "$MAIN" "$EDITOR")"
wait_for is_active "$STAFF" || activate "$STAFF" || fail "Katalog Personal takes no focus"
new_record BOXP
activate "$EDITOR" || fail "the plan editor takes no focus"
xdotool key alt+F4
box_over "the plan editor's close question" "$MAIN" "$EDITOR" "$STAFF"
xdotool key n
wait_for gone "$BOX" || fail "the plan editor's close question did not close with \"Nein\""
box_over "Personal's close question" "$MAIN" "$EDITOR" "$STAFF"
answer_box Escape "$STAFF" "Personal's close question"
xdotool type --delay 15 "KEY"
xdotool key Tab
xdotool type --delay 15 "Personal gefragt"
xdotool key alt+s
staff() { stored "SELECT PE_CODE, PE_BEZEICH FROM MV_PERSONAL"; }
saved_f() { staff | grep -qx 'BOXPKEY|Personal gefragt'; }
wait_for saved_f || fail "the keys after Personal's \"Abbrechen\" did not go on in its code: $(staff | tail -n 3)"
echo "ok: after the question about Personal its field takes the keys, not the plan editor"

# g. In Personal: Neu, the code just saved and a designation; Speichern is
# refused for the duplicate code, and the code typed next replaces it.
new_record BOXPKEY
xdotool key Tab
xdotool type --delay 15 "Doppelt"
xdotool key alt+s
box_over "a duplicate code" "$MAIN" "$EDITOR" "$STAFF"
answer_box Return "$STAFF" "a duplicate code"
xdotool type --delay 15 "BOXQ"
xdotool key alt+s
saved_g() { staff | grep -qx 'BOXQ|Doppelt'; }
wait_for saved_g || fail "the code typed after the refused duplicate did not replace it: $(staff | tail -n 3)"
echo "ok: after a refused duplicate code the code typed next replaces it"

# h. In Personal: Neu, a code and a name; Alt held, D (Datei from habit),
# then B (the access key of "Abbrechen"): the record stays and saves.
new_record BOXH
xdotool key Tab
xdotool type --delay 15 "Gewohnheit"
xdotool keydown alt key d key b keyup alt
xdotool key alt+s
saved_h() { staff | grep -qx 'BOXH|Gewohnheit'; }
wait_for saved_h || fail "Alt held over D and B threw the new record away: $(staff | tail -n 3)"
echo "ok: Alt held over D and B keeps the new record"
xdotool key alt+F4
wait_for gone "$STAFF" || fail "Katalog Personal did not close"
activate "$EDITOR" || fail "the plan editor takes no focus"
xdotool key alt+F4
box_over "the plan editor's last close question" "$MAIN" "$EDITOR"
xdotool key n
wait_for gone "$EDITOR" || fail "the plan editor stays open after \"Nein\""

# i. Kataloge -> Objekte und Checkpunkte: Neu, a code and a name, Speichern
# without a group: refused; the group's code typed after the box is the
# group's, and the record saves with it.
open_from_menu k o "Kataloge -> Objekte und Checkpunkte"
OBJECTS="$OPENED"
checkpoints() { stored "SELECT CHE_CODE, CHE_BEZEICH, CHE_GRUPPE FROM MV_CHECKPOINT"; }
new_record BOXI
xdotool key Tab
xdotool type --delay 15 "Ohne Gruppe"
xdotool key alt+s
box_over "a save without group" "$MAIN" "$OBJECTS"
answer_box Return "$OBJECTS" "a save without group"
xdotool type --delay 15 "G3"
xdotool key Tab
xdotool key alt+s
saved_i() { checkpoints | grep -qx 'BOXI|Ohne Gruppe|3'; }
wait_for saved_i || fail "the group code typed after the box was not the group's: $(checkpoints | tail -n 3)"
echo "ok: after the box for an empty group the group code typed next is the group's"

# j. Neu, a code and a name, Tab into the group grid: the code typed there is
# the group's.
new_record BOXJ
xdotool key Tab
xdotool type --delay 15 "Mit Tab"
xdotool key Tab
xdotool type --delay 15 "G2"
xdotool key Tab
xdotool key alt+s
saved_j() { checkpoints | grep -qx 'BOXJ|Mit Tab|2'; }
wait_for saved_j || fail "the code typed after Tab into the group grid was not the group's: $(checkpoints | tail -n 3)"
echo "ok: Tab into the group grid types the group's code"
xdotool key alt+F4
wait_for gone "$OBJECTS" || fail "Katalog Objekte und Checkpunkte did not close"

# k. Bearbeiten -> Merkblätter: Neu; in the checkpoint grid a leaflet's code,
# which is no checkpoint, and Ctrl+Tab: refused; the checkpoint typed after
# the box is the line's, Ctrl+Tab goes on to the leaflet, and the line saves.
open_from_menu b m "Bearbeiten -> Merkblätter"
LEAFLETS="$OPENED"
leaflet_lines() {
  stored "SELECT COUNT(*) FROM MV_PLANUNG p JOIN MV_CHECKPOINT c ON c.CHE_RECID = p.PLA_OBJEKT
          JOIN MV_PLANRELA r ON r.PR_PLAN = p.PLA_RECID JOIN MV_BEREICH b ON b.BA_RECID = r.PR_STATION
          WHERE c.CHE_CODE COLLATE BINARY = 'CP-REIN' AND b.BA_CODE COLLATE BINARY = 'M-MRSA'"
}
BEFORE="$(leaflet_lines)"
xdotool key alt+n
sleep 1
xdotool type --delay 15 "M-MRSA"
xdotool key ctrl+Tab
box_over "a leaflet's code in the checkpoint grid" "$MAIN" "$LEAFLETS"
answer_box Return "$LEAFLETS" "a leaflet's code in the checkpoint grid"
xdotool type --delay 15 "CP-REIN"
xdotool key ctrl+Tab
xdotool type --delay 15 "M-MRSA"
xdotool key ctrl+Tab
xdotool key alt+s
saved_k() { [ "$(leaflet_lines)" -gt "$BEFORE" ]; }
wait_for saved_k || fail "the checkpoint typed after the refused code did not go into its cell"
echo "ok: after a refused code and Ctrl+Tab the code typed next goes into the refused cell"
xdotool key alt+F4
wait_for gone "$LEAFLETS" || fail "the leaflet editor did not close"
