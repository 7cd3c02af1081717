#!/usr/bin/env bash
# The real program on a virtual X screen with a window manager (openbox),
# driven with keys and clicks by xdotool:
#   - the form that "Kataloge -> Bereiche" opens names the main window in
#     WM_TRANSIENT_FOR;
#   - after a click on the main window the form is still in front of it;
#   - the main window's close request (Alt+F4) with a typed record open ends
#     nothing, and the form comes forward.
#
#   OwnedFormsX11Test.sh <build>
#
# Exits 77 (skipped) only when the X tools are not installed.
set -euo pipefail
BUILD="$(cd "$1" && pwd -P)"

source "$(dirname "${BASH_SOURCE[0]}")/X11Program.sh"

# "Kataloge -> Bereiche" with the keys.
activate "$MAIN" || fail "the main window takes no focus"
xdotool key alt+k
sleep 0.3
xdotool key b
form_shown() { [ "$(windows | grep -vx "$MAIN" | wc -l)" -ge 1 ]; }
wait_for form_shown || fail "Kataloge -> Bereiche opened no form"
FORM="$(windows | grep -vx "$MAIN" | head -n 1)"

# The window manager knows the form's owner.
transient="$(xprop -id "$FORM" WM_TRANSIENT_FOR)"
expected="$(printf '0x%x' "$MAIN")"
[[ "$transient" == *"window id # $expected" ]] ||
  fail "WM_TRANSIENT_FOR of \"$(title "$FORM")\" is '$transient', not the main window $expected"
echo "ok: WM_TRANSIENT_FOR of \"$(title "$FORM")\" names the main window"

# A new record with typed text.
wait_for is_active "$FORM" || activate "$FORM" || fail "the form takes no focus"
xdotool key alt+n
sleep 0.3
xdotool type --delay 15 "Station 9"

# The form lies above the main window in the window manager's stacking order.
form_above() {
  local order
  order="$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ' ' | tr ',' '\n' |
           while read -r id; do printf '%d\n' "$id"; done)"
  local m f
  m="$(grep -nx "$MAIN" <<<"$order" | cut -d: -f1)"
  f="$(grep -nx "$FORM" <<<"$order" | cut -d: -f1)"
  [ -n "$m" ] && [ -n "$f" ] && [ "$f" -gt "$m" ]
}
form_forward() { form_above && is_active "$FORM"; }

# A click on the main window: the form stays in front and has the focus.
xdotool mousemove --window "$MAIN" 300 400 click 1
sleep 0.5
wait_for form_forward || fail "after a click on the main window the form is not in front of it"
echo "ok: after a click on the main window the form stays in front"

# The main window's close request ends nothing.
xdotool windowactivate "$MAIN" 2>/dev/null || true
sleep 0.3
xdotool key alt+F4
sleep 0.5
wait_for form_forward || fail "the close request of the main window did not bring the form forward"
alive || fail "the program ended on the main window's close request"
windows | grep -qx "$MAIN" || fail "the main window is gone"
windows | grep -qx "$FORM" || fail "the form is gone"
echo "ok: the main window's close request with a typed record open ends nothing"
