# Sourced by the tests that run the real program on a virtual X screen with a
# window manager (openbox), driven with keys and clicks by xdotool. Expects
# BUILD (the build folder); starts Xvfb, openbox and the program on a demo
# installation in a folder of its own ($WORK, removed at the end), logs in as
# SUPERVISOR and leaves the main window's id in MAIN. With X11_OWN_LOGIN=1 it
# stops at the login window (LOGIN, active) and the test logs in itself,
# then calls wait_for_main.
#
# Exits 77 (skipped) only when the X tools are not installed.

for tool in Xvfb openbox xdotool xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/meravo-x11.XXXXXX")"
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${PIDS[@]}"; do
    for _ in $(seq 1 40); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/meravo.log" ] && sed 's/^/meravo: /' "$WORK/meravo.log" >&2
  exit 1
}

# Runs "$@" every quarter second until it succeeds, for at most $TRIES tries.
TRIES=80
wait_for() {
  local i
  for i in $(seq 1 "$TRIES"); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}

HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR/.config" "$HOME_DIR/.state" "$HOME_DIR/run"
chmod 700 "$HOME_DIR/run"
export HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_STATE_HOME="$HOME_DIR/.state" \
       XDG_RUNTIME_DIR="$HOME_DIR/run" XDG_CACHE_HOME="$HOME_DIR/.cache" XDG_DATA_HOME="$HOME_DIR/.local/share"
unset MERAVO_DATA_DIR ODBCINI SESSION_MANAGER WAYLAND_DISPLAY

source "$(dirname "${BASH_SOURCE[0]}")/X11Screen.sh"
x11_screen_started=0
x11_screen 1600x1000 "$WORK" && x11_screen_started=1
PIDS+=("${X11_PIDS[@]}")
[ "$x11_screen_started" -eq 1 ] || fail "no X screen with a window manager"
export QT_QPA_PLATFORM=xcb

PASSWORD="Fenster-Test1"
MERAVO_SUPERVISOR_PASSWORD="$PASSWORD" "$BUILD/app/meravo-install" "$WORK/demo" --demo >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "the demo installation"; }

"$BUILD/app/meravo" ".INI=$WORK/demo/Meravo.INI" >"$WORK/meravo.log" 2>&1 &
PROGRAM=$!
PIDS+=("$PROGRAM")

# Running: not gone, and not ended and waiting to be reaped.
alive() { kill -0 "$PROGRAM" 2>/dev/null && [ "$(ps -o stat= -p "$PROGRAM" 2>/dev/null | cut -c1)" != "Z" ]; }
# The visible windows of the program, one id a line.
windows() { xdotool search --onlyvisible --pid "$PROGRAM" 2>/dev/null || true; }
title() { xdotool getwindowname "$1" 2>/dev/null || true; }
active() { xdotool getactivewindow 2>/dev/null || true; }
is_active() { [ "$(active)" = "$1" ]; }
# The first visible window whose title matches the pattern.
find_window() {
  local w
  for w in $(windows); do
    if [[ "$(title "$w")" =~ $1 ]]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
activate() {
  xdotool windowactivate "$1" 2>/dev/null || true
  wait_for is_active "$1"
}
# The one window that is not among the ids given.
new_window() {
  local w k known
  for w in $(windows); do
    known=0
    for k in "$@"; do [ "$w" = "$k" ] && known=1; done
    [ "$known" -eq 0 ] && { echo "$w"; return 0; }
  done
  return 1
}
shown() { windows | grep -qx "$1"; }
gone() { ! shown "$1"; }
# A menu item chosen with the keys in the main window (Alt+menu key, then the
# item's key, "Return" for the first); the window it opens in OPENED, the
# windows open before besides the main window given after the name. The
# window opened has the keys.
open_from_menu() {
  local menu="$1" item="$2" what="$3"
  shift 3
  activate "$MAIN" || fail "the main window takes no focus for $what"
  xdotool key "alt+$menu"
  sleep 0.3
  xdotool key "$item"
  wait_for new_window "$MAIN" "$@" >/dev/null || fail "$what opened no window"
  OPENED="$(new_window "$MAIN" "$@")"
  wait_for is_active "$OPENED" || activate "$OPENED" || fail "the window of $what takes no focus"
}
# "Neu" in the active catalogue form, the code given typed over the one offered.
new_record() {
  xdotool key alt+n
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 15 "$1"
}

login_shown() { find_window '^Benutzeranmeldung' >/dev/null; }
wait_for login_shown || fail "no login window"
LOGIN="$(find_window '^Benutzeranmeldung')"
activate "$LOGIN" || fail "the login window takes no focus"

# The main window once the login has gone; its id in MAIN.
main_shown() { alive && [ -n "$(windows)" ] && ! login_shown; }
wait_for_main() {
  wait_for main_shown || fail "no main window after the login"
  MAIN="$(windows | head -n 1)"
  [ "$(windows | wc -l)" -eq 1 ] || fail "more than the main window after the login: $(for w in $(windows); do title "$w"; done)"
}

if [ "${X11_OWN_LOGIN:-}" != 1 ]; then
  # Log in as SUPERVISOR.
  xdotool key ctrl+a && xdotool type --delay 15 SUPERVISOR
  xdotool key Tab ctrl+a && xdotool type --delay 15 "$PASSWORD"
  xdotool key Return
  wait_for_main
fi

# The rows of a query on the demo installation's data database (named in its
# INI file), one a line, columns split by "|". sqlite3 knows none of the
# program's collations: compare in the shell, not in a WHERE.
ini_value() { sed -n "s/^$1=//p" "$WORK/demo/Meravo.INI" | tr -d '\r' | head -n 1; }
DATABASE="$(ini_value Database)$(ini_value Aktuelle)"
stored() { sqlite3 -batch "$DATABASE" "$1"; }
