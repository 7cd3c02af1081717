#!/usr/bin/env bash
# The README's steps for a database file in a shared folder, run as written.
#
#   ReadmeSharedFolderTest.sh <folder of meravo and meravo-install> <database_holder> <source>
#
# The blocks marked "<!-- readme-test: KIND -->" of that section run
# unchanged, each in a shell of a user of its own (HOME, XDG folders), with
# the programs of the build on the PATH. The values an administrator names
# for the site (the unmarked block) are set here: a temporary folder stands
# for the share, and the group is one that the files do not have yet. While
# the backup block runs, another workstation holds the shared database with
# a row that is only in its log.
set -euo pipefail
PROGRAMS="$(cd "$1" && pwd -P)"
HOLDER="$2"
SOURCE="$(cd "$3" && pwd -P)"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/app/install/InstallChecks.sh
. "$HERE/InstallChecks.sh"

command -v sqlite3 >/dev/null || { echo "skipped: no sqlite3 (Debian's sqlite3 package)"; exit 77; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/meravo-readme-share.XXXXXX")"
WORK="$(cd "$WORK" && pwd -P)"
holder_pid=""
cleanup() {
  [ -z "$holder_pid" ] || { exec 9>&-; wait "$holder_pid" 2>/dev/null || true; }
  rm -rf "$WORK"
}
trap cleanup EXIT
BLOCKS="$WORK/blocks"
mkdir -p "$BLOCKS"

readme_blocks "$SOURCE/README.md" "$BLOCKS"
block_of() {
  local file
  file="$(blocks_of "$1")"
  [ "$(printf '%s\n' "$file" | grep -c .)" = 1 ] || fail "the README has not one block marked $1"
  printf '%s\n' "$file"
}

# The site's values: the share, and a group other than the files' own.
share="$WORK/share"
mkdir -p "$share"
group="$(getent group | cut -d: -f1 | grep -vxF "$(id -gn)" | head -n 1)"
[ -n "$group" ] && [ "$(id -u)" -eq 0 ] || group="$(id -gn)"
SETTINGS="share='$share' group='$group'"

# Runs the block as the user of `home`, the site's values set first.
as_user() {
  local home="$WORK/$1" block="$2"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  printf '%s\n' "$SETTINGS" | cat - "$block" >"$WORK/script"
  env -u MERAVO_DEMO_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.state" \
    XDG_DATA_HOME="$home/.local" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    MERAVO_SUPERVISOR_PASSWORD="Hygiene-$RANDOM" PATH="$PROGRAMS:$PATH" bash "$WORK/script" >"$WORK/out" 2>&1
}

# ---- The shared databases ----
as_user admin "$(block_of shared-folder)" || { cat "$WORK/out" >&2; fail "the shared folder's block"; }
db="$share/meravo/db"
[ -f "$db/Meravo.mdb" ] || fail "no start database in $db"
[ -g "$db" ] || fail "$db has no set-group-ID bit"
while IFS= read -r entry; do
  [ "$(stat -c %G "$entry")" = "$group" ] || fail "$entry does not belong to $group"
  [ -n "$(find "$entry" -maxdepth 0 -perm -g+w)" ] || fail "$entry is not writable by the group"
done < <(find "$db")
echo "ok: the shared folder's block"

# ---- Each workstation ----
for ws in ws1 ws2; do
  as_user "$ws" "$(block_of shared-folder-workstation)" || { cat "$WORK/out" >&2; fail "$ws: the workstation's block"; }
  ini="$WORK/$ws/meravo/Meravo.INI"
  [ "$(grep -c '^Database=' "$ini")" = 1 ] && grep -qxF "Database=$share/meravo/db/" "$ini" ||
    { cat "$ini" >&2; fail "$ws: the INI file does not name the shared database folder"; }
done
echo "ok: two workstations name the shared folder"

# The start block as written; the program it starts opens the shared start
# database (nobody logs in without a screen: having it open is what shows).
start="$(block_of shared-folder-start)"
[ "$(cat "$start")" = 'meravo .INI="$HOME/meravo/Meravo.INI"' ] || fail "the README starts the program otherwise: $(cat "$start")"
printf '%s\n' "$SETTINGS" | cat - "$start" >"$WORK/start"
env HOME="$WORK/ws1" XDG_CONFIG_HOME="$WORK/ws1/.config" XDG_STATE_HOME="$WORK/ws1/.state" \
  XDG_RUNTIME_DIR="$WORK/ws1/run" QT_QPA_PLATFORM=offscreen PATH="$PROGRAMS:$PATH" \
  bash -c 'exec bash "$0"' "$WORK/start" >"$WORK/program.log" 2>&1 &
program=$!
# The program and the shell that runs the block.
processes() {
  local pid="$1" child
  printf '%s\n' "$pid"
  for child in $(pgrep -P "$pid" || true); do processes "$child"; done
}
opened=0
for attempt in $(seq 1 120); do
  kill -0 "$program" 2>/dev/null || break
  for pid in $(processes "$program"); do
    for file in /proc/"$pid"/fd/*; do
      [ "$(readlink "$file" 2>/dev/null || true)" = "$db/Meravo.mdb" ] && opened=1
    done
  done
  [ "$opened" -eq 0 ] || break
  sleep 0.25
done
for pid in $(processes "$program" | tac); do kill "$pid" 2>/dev/null || true; done
wait "$program" 2>/dev/null || true
[ "$opened" -eq 1 ] || { cat "$WORK/program.log" >&2; fail "the program did not open $db/Meravo.mdb"; }
echo "ok: the program starts on the shared start database"

# ---- A backup while a workstation runs ----
# The other workstation commits a row that stays in the log and holds the
# file open until its input ends.
exec 9> >(exec "$HOLDER" "$db/Meravo.mdb" read >"$WORK/holder.out" 2>&1)
holder_pid=$!
for attempt in $(seq 1 80); do
  grep -qx held "$WORK/holder.out" 2>/dev/null && break
  sleep 0.25
done
grep -qx held "$WORK/holder.out" || { cat "$WORK/holder.out" >&2; fail "the other workstation does not hold the file"; }
[ -s "$db/Meravo.mdb-wal" ] || fail "the held file has no log"
cp "$db/Meravo.mdb" "$WORK/plain-copy.mdb"
[ "$(sqlite3 "$WORK/plain-copy.mdb" "SELECT count(*) FROM sqlite_master WHERE name = 'holder_rows'")" = 0 ] ||
  fail "the row is in the file already, not only in its log"
as_user ws1 "$(block_of backup)" || { cat "$WORK/out" >&2; fail "the backup block"; }
copy="$WORK/ws1/sicherung/Meravo-$(date +%F).mdb"
[ -f "$copy" ] || { ls -l "$WORK/ws1/sicherung" >&2 || true; fail "no backup at $copy"; }
[ "$(sqlite3 "$copy" "PRAGMA integrity_check")" = ok ] || fail "the backup is damaged"
[ "$(sqlite3 "$copy" "SELECT count(*) FROM holder_rows")" = 1 ] || fail "the backup lacks the row of the log"
[ "$(sqlite3 "$copy" "SELECT count(*) FROM MV_USER")" = "$(sqlite3 "$db/Meravo.mdb" "SELECT count(*) FROM MV_USER")" ] ||
  fail "the backup lacks users"
echo "ok: the backup holds the rows of the log while the file is held"
