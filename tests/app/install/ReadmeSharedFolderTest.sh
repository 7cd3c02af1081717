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
# a row that is only in its log; while it runs again, one keeps the file to
# itself. After the restore and after a take-over of an older installation,
# a second user of the group saves (as root only: it needs a user id of its
# own). As root with bindfs and /dev/fuse, each share is a FUSE mount of a
# folder beside it, a network file system to the program, as a real share is.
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
# The second user reaches the share.
chmod 755 "$WORK"
holder_pid=""
let_go() {
  [ -z "$holder_pid" ] || { exec 9>&-; wait "$holder_pid" 2>/dev/null || true; }
  holder_pid=""
}
mounts=()
# The user and the group this run makes (as root), removed again at its end.
made_user="" made_group=""
cleanup() {
  let_go
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
  [ -z "$made_user" ] || userdel "$made_user" 2>/dev/null || true
  [ -z "$made_group" ] || ! getent group "$made_group" >/dev/null || groupdel "$made_group" 2>/dev/null || true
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

# The folder `share` names: a FUSE mount where it can be, else a plain folder.
make_share() {
  mkdir -p "$share" "$share.disk"
  if [ "$(id -u)" -eq 0 ] && command -v bindfs >/dev/null && [ -c /dev/fuse ] &&
    bindfs "$share.disk" "$share" 2>"$WORK/bindfs.err"; then
    mounts+=("$share")
    echo "the share $share is a FUSE mount"
  else
    echo "the share $share is a local folder (no FUSE mount: $(cat "$WORK/bindfs.err" 2>/dev/null))"
  fi
}

# The site's values: the share, and a group other than the files' own. As
# root, the group and its user do not exist yet: the README's group block
# makes the group with an id that no group or user has, and puts in it a
# user made for this run, who then makes the shared databases (names of
# this run's own, so that runs side by side never meet).
share="$WORK/share"
make_share
users=""
if [ "$(id -u)" -eq 0 ] && command -v addgroup >/dev/null && command -v adduser >/dev/null &&
  command -v useradd >/dev/null && command -v runuser >/dev/null; then
  group="mvg$$r$RANDOM"
  admin_user="mvu$$r$RANDOM"
  ! getent group "$group" >/dev/null && ! getent passwd "$admin_user" >/dev/null || fail "the names of this run are taken"
  gid=""
  for attempt in $(seq 1 200); do
    candidate=$((30000 + RANDOM % 29000))
    if ! getent group "$candidate" >/dev/null && ! getent passwd "$candidate" >/dev/null; then gid="$candidate"; break; fi
  done
  [ -n "$gid" ] || fail "no free group id"
  mkdir -p "$WORK/admin"
  made_user="$admin_user"
  useradd --no-create-home --home-dir "$WORK/admin" --shell /bin/sh --no-user-group --gid nogroup "$admin_user" ||
    { made_user=""; fail "a user for the run"; }
  chown "$admin_user" "$WORK/admin"
  users="$admin_user"
else
  group="$(getent group | cut -d: -f1 | grep -vxF "$(id -gn)" | head -n 1)"
  [ -n "$group" ] && [ "$(id -u)" -eq 0 ] || group="$(id -gn)"
  gid="$(getent group "$group" | cut -d: -f3)"
fi
settings() { SETTINGS="share='$share' group='$group' gid='$gid' users='$users' older='Meravo50.mdb'"; }
settings

# Runs the block as the user of `home`, the site's values set first; with a
# third argument as that system user, in a new log-in session of theirs
# (its groups read anew).
as_user() {
  local home="$WORK/$1" block="$2" login=()
  [ -z "${3:-}" ] || login=(runuser -u "$3" --)
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  [ -z "${3:-}" ] || chown -R "$3" "$home"
  printf 'umask 022\n%s\n' "$SETTINGS" | cat - "$block" >"$WORK/script"
  chmod 644 "$WORK/script"
  "${login[@]}" env -u MERAVO_DEMO_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.state" \
    XDG_DATA_HOME="$home/.local" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    MERAVO_SUPERVISOR_PASSWORD="Hygiene-$RANDOM" PATH="$PROGRAMS:$PATH" sh "$WORK/script" >"$WORK/out" 2>&1
}

# ---- The group, then the shared databases ----
# The blocks in the README's order: the group block before the first one of
# the shared databases.
order="$(ls "$BLOCKS" | grep -E -- '-(shared-folder-group|shared-folder)\.sh$' | sed 's/^[0-9]*-//' | tr '\n' ' ')"
[ "$order" = "shared-folder-group.sh shared-folder.sh " ] || fail "the README makes the group after its use: $order"
if [ -n "$users" ]; then
  # The user is not in the group yet: the shared folder's block fails.
  if as_user admin "$(block_of shared-folder)" "$admin_user"; then fail "the shared folder's block ran without the group"; fi
  rm -rf "$share/meravo"
  made_group="$group"
  as_user root "$(block_of shared-folder-group)" || { cat "$WORK/out" >&2; fail "the group's block"; }
  [ "$(getent group "$group" | cut -d: -f3)" = "$gid" ] || fail "the group $group has not the id $gid"
  id -nG "$admin_user" | tr ' ' '\n' | grep -qxF "$group" || fail "$admin_user is not in $group"
  # Run again, it changes nothing and succeeds.
  as_user root "$(block_of shared-folder-group)" || { cat "$WORK/out" >&2; fail "the group's block run again"; }
  as_user admin "$(block_of shared-folder)" "$admin_user" || { cat "$WORK/out" >&2; fail "the shared folder's block"; }
  echo "ok: the group's block makes the group, and its user makes the shared databases"
else
  echo "skipped: making the group and its user (needs root, adduser, useradd and runuser)"
  as_user admin "$(block_of shared-folder)" || { cat "$WORK/out" >&2; fail "the shared folder's block"; }
fi
db="$share/meravo/db"
[ -f "$db/Meravo.mdb" ] || fail "no start database in $db"
[ -g "$db" ] || fail "$db has no set-group-ID bit"
while IFS= read -r entry; do
  [ "$(stat -c %G "$entry")" = "$group" ] || fail "$entry does not belong to $group"
  [ -n "$(find "$entry" -maxdepth 0 -perm -g+w)" ] || fail "$entry is not writable by the group"
done < <(find "$db")
echo "ok: the shared folder's block"
[ ! -e "$WORK/admin/.config/Meravo.INI" ] && [ ! -L "$WORK/admin/.config/Meravo.INI" ] ||
  fail "the shared installation's INI is the user's Meravo.INI: $(ls -l "$WORK/admin/.config/Meravo.INI")"
echo "ok: the shared installation is not the user's own"

# ---- Each workstation ----
for ws in ws1 ws2; do
  as_user "$ws" "$(block_of shared-folder-workstation)" || { cat "$WORK/out" >&2; fail "$ws: the workstation's block"; }
  ini="$WORK/$ws/meravo/Meravo.INI"
  [ "$(grep -c '^Database=' "$ini")" = 1 ] && grep -qxF "Database=$share/meravo/db/" "$ini" ||
    { cat "$ini" >&2; fail "$ws: the INI file does not name the shared database folder"; }
done
echo "ok: two workstations name the shared folder"

# The start block as written for the user of `home`, until the program it
# starts has `file` open (nobody logs in without a screen: having it open is
# what shows); then the program is ended.
start="$(block_of shared-folder-start)"
[ "$(cat "$start")" = 'meravo .INI="$HOME/meravo/Meravo.INI"' ] || fail "the README starts the program otherwise: $(cat "$start")"
# The program and the shell that runs the block.
processes() {
  local pid="$1" child
  printf '%s\n' "$pid"
  for child in $(pgrep -P "$pid" || true); do processes "$child"; done
}
start_until_open() {
  local home="$WORK/$1" file="$2" program opened=0 attempt pid fd
  printf 'umask 022\n%s\n' "$SETTINGS" | cat - "$start" >"$WORK/start"
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.state" \
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen PATH="$PROGRAMS:$PATH" \
    bash -c 'exec bash "$0"' "$WORK/start" >"$WORK/program.log" 2>&1 &
  program=$!
  for attempt in $(seq 1 240); do
    kill -0 "$program" 2>/dev/null || break
    for pid in $(processes "$program"); do
      for fd in /proc/"$pid"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null || true)" = "$file" ] && opened=1
      done
    done
    [ "$opened" -eq 0 ] || break
    sleep 0.25
  done
  for pid in $(processes "$program" | tac); do kill "$pid" 2>/dev/null || true; done
  wait "$program" 2>/dev/null || true
  [ "$opened" -eq 1 ] || { cat "$WORK/program.log" >&2; fail "the program did not open $file"; }
}
start_until_open ws1 "$db/Meravo.mdb"
echo "ok: the program starts on the shared start database"

# ---- A backup while a workstation runs ----
# The other workstation commits a row that stays in the log and holds the
# file open until its input ends.
# Another workstation on `file` (database_holder's `how`) until let_go.
hold() {
  exec 9> >(exec "$HOLDER" "$1" "$2" >"$WORK/holder.out" 2>&1)
  holder_pid=$!
  for attempt in $(seq 1 80); do
    grep -qx held "$WORK/holder.out" 2>/dev/null && break
    sleep 0.25
  done
  grep -qx held "$WORK/holder.out" || { cat "$WORK/holder.out" >&2; fail "the other workstation does not hold $1"; }
}
hold "$db/Meravo.mdb" read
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
let_go

# ---- A backup that fails ----
# Another workstation keeps the file to itself past the block's wait: the
# block fails and no file has the day's name; an earlier copy of the day
# stays as it was.
cp "$copy" "$WORK/earlier-copy.mdb"
hold "$db/Meravo.mdb" exclusive
for ws in ws1 ws2; do
  if as_user "$ws" "$(block_of backup)"; then fail "$ws: the backup block succeeded while the file was held"; fi
  grep -q "database is locked" "$WORK/out" || { cat "$WORK/out" >&2; fail "$ws: the failed backup does not say why"; }
  [ -z "$(ls -A "$WORK/$ws/sicherung" | grep -vxF "Meravo-$(date +%F).mdb")" ] ||
    { ls -l "$WORK/$ws/sicherung" >&2; fail "$ws: the failed backup left a file"; }
done
[ ! -e "$WORK/ws2/sicherung/Meravo-$(date +%F).mdb" ] || fail "a failed backup left a file under the day's name"
cmp -s "$copy" "$WORK/earlier-copy.mdb" || fail "a failed backup changed the earlier copy of the day"
let_go
echo "ok: a failed backup leaves no file under the day's name"

# A user of the group other than the one who made the files: a save of its
# own into `file` (the tables of the program's collation are left alone).
second_user_saves() {
  local file="$1" gid
  gid="$(getent group "$group" | cut -d: -f3)"
  setpriv --reuid=60123 --regid=60123 --groups="$gid" env HOME=/ \
    sqlite3 -cmd ".timeout 5000" "$file" "CREATE TABLE IF NOT EXISTS second_user (n); INSERT INTO second_user VALUES (1)" \
    >"$WORK/second.out" 2>&1 || { cat "$WORK/second.out" >&2; ls -l "$(dirname "$file")" >&2; fail "the second user cannot save in $file"; }
}
# The same user removes `folder` with everything in it.
second_user_tidies_away() {
  local folder="$1" gid
  gid="$(getent group "$group" | cut -d: -f3)"
  setpriv --reuid=60123 --regid=60123 --groups="$gid" env HOME=/ rm -r "$folder" >"$WORK/second.out" 2>&1 &&
    [ ! -e "$folder" ] || { cat "$WORK/second.out" >&2; ls -la "$folder" >&2; fail "the second user cannot remove $folder"; }
}
second_user() { [ "$(id -u)" -eq 0 ] && [ "$group" != "$(id -gn)" ] && command -v setpriv >/dev/null; }

# ---- The lock check ----
# The hold block runs for `holder` on the share `from`, in the background
# until it says it holds; the check block then runs as a user of the group
# other than the holder (as root: a user id of its own) on the share `at`.
# The check's status, its output in $WORK/check.out.
lock_hold="$(block_of lock-check-hold)"
lock_try="$(block_of lock-check)"
lock_check() {
  local from="$1" at="$2" hold_pid="" attempt status=0 gid child
  printf 'umask 022\nshare=%q group=%q\n' "$from" "$group" | cat - "$lock_hold" >"$WORK/hold.sh"
  printf 'umask 022\nshare=%q group=%q\n' "$at" "$group" | cat - "$lock_try" >"$WORK/check.sh"
  chmod 644 "$WORK/check.sh"
  : >"$WORK/hold.out"
  if [ -n "$from" ]; then
    env HOME="$WORK/admin" PATH="$PROGRAMS:$PATH" bash "$WORK/hold.sh" >"$WORK/hold.out" 2>&1 &
    hold_pid=$!
    for attempt in $(seq 1 80); do
      grep -q '^held' "$WORK/hold.out" && break
      kill -0 "$hold_pid" 2>/dev/null || break
      sleep 0.25
    done
    grep -q '^held' "$WORK/hold.out" || { cat "$WORK/hold.out" >&2; fail "the hold block does not hold the lock"; }
  fi
  if second_user; then
    gid="$(getent group "$group" | cut -d: -f3)"
    setpriv --reuid=60123 --regid=60123 --groups="$gid" env HOME=/ PATH="$PROGRAMS:$PATH" \
      bash "$WORK/check.sh" >"$WORK/check.out" 2>&1 || status=$?
  else
    env HOME="$WORK/ws2" PATH="$PROGRAMS:$PATH" bash "$WORK/check.sh" >"$WORK/check.out" 2>&1 || status=$?
  fi
  if [ -n "$hold_pid" ]; then
    for child in $(pgrep -P "$hold_pid" || true); do kill "$child" 2>/dev/null || true; done
    wait "$hold_pid" 2>/dev/null || true
    grep -qx released "$WORK/hold.out" || { cat "$WORK/hold.out" >&2; fail "the hold block did not end cleanly"; }
  fi
  return "$status"
}
# Both on one share, whose locks one kernel keeps: it passes.
lock_check "$share" "$share" || { cat "$WORK/check.out" >&2; fail "the lock check does not pass on one share"; }
grep -q '^PASSED' "$WORK/check.out" || { cat "$WORK/check.out" >&2; fail "the passed lock check does not say so"; }
[ ! -e "$db/locktest" ] || fail "the hold block left its test file"
echo "ok: the README's lock check passes where locks are passed"
# Nothing holds the lock: a file that is not there is no pass.
if lock_check "" "$share"; then fail "the lock check passed with no lock held"; fi
grep -q '^NOT PASSED' "$WORK/check.out" || { cat "$WORK/check.out" >&2; fail "the failed lock check does not say so"; }
echo "ok: the README's lock check fails when the test file cannot be opened"
# Two FUSE mounts of the folder, which pass no locks to each other, stand
# for two workstations on a share without lock forwarding: it does not pass.
if [ ${#mounts[@]} -gt 0 ]; then
  other_view="$WORK/share-second-mount"
  mkdir -p "$other_view"
  bindfs "$share.disk" "$other_view" || fail "a second mount of the share"
  mounts+=("$other_view")
  if lock_check "$share" "$other_view"; then
    cat "$WORK/check.out" >&2
    fail "the lock check passed between two mounts that pass no locks"
  fi
  grep -q '^NOT PASSED' "$WORK/check.out" || { cat "$WORK/check.out" >&2; fail "the failed lock check does not say so"; }
  grep -q 'did not refuse' "$WORK/check.out" || { cat "$WORK/check.out" >&2; fail "the lock check failed for another reason"; }
  umount "$other_view" 2>/dev/null || umount -l "$other_view"
  echo "ok: the README's lock check does not pass between two mounts without lock forwarding"
else
  echo "skipped: the lock check between two mounts (needs root, bindfs and /dev/fuse)"
fi

# ---- Restoring the backup ----
users="$(sqlite3 "$db/Meravo.mdb" "SELECT count(*) FROM MV_USER")"
as_user ws1 "$(block_of restore)" || { cat "$WORK/out" >&2; fail "the restore block"; }
[ "$(sqlite3 "$db/Meravo.mdb" "SELECT count(*) FROM holder_rows")" = 1 ] || fail "the restored file is not the backup"
[ "$(sqlite3 "$db/Meravo.mdb" "SELECT count(*) FROM MV_USER")" = "$users" ] || fail "the restored file lacks users"
[ -n "$(find "$db"/vor-wiederherstellung-* -maxdepth 1 -name Meravo.mdb)" ] || fail "the old file was not kept"
[ "$(stat -c %G "$db/Meravo.mdb")" = "$group" ] || fail "the restored file does not belong to $group"
kept="$(find "$db" -maxdepth 1 -name 'vor-wiederherstellung-*' -type d | head -n 1)"
[ -n "$(find "$kept" -maxdepth 0 -perm -2070)" ] && [ "$(stat -c %G "$kept")" = "$group" ] ||
  fail "the restore's folder $kept is not the group's: $(stat -c '%A %G' "$kept")"
# The remedy for a file without the group's permissions, pasted alone.
chmod 600 "$db/Meravo.mdb"
chgrp "$(id -gn)" "$db/Meravo.mdb"
as_user root "$(block_of group-remedy)" || { cat "$WORK/out" >&2; fail "the group's remedy"; }
[ "$(stat -c %G "$db/Meravo.mdb")" = "$group" ] && [ -n "$(find "$db/Meravo.mdb" -maxdepth 0 -perm -g+rw)" ] ||
  fail "the remedy left the file as $(stat -c '%A %G' "$db/Meravo.mdb")"
echo "ok: the group's remedy pasted alone gives the file to the group"
if second_user; then
  second_user_saves "$db/Meravo.mdb"
  echo "ok: after the restore a second user of the group saves"
  second_user_tidies_away "$kept"
  echo "ok: a second user of the group tidies the restore's folder away"
else
  echo "skipped: a second user (needs root)"
fi

# ---- Taking over an older installation onto the share ----
# The older installation: its start database as Meravo40.mdb and its data,
# with a row of its own, in a folder that its INI files name.
env HOME="$WORK/older" XDG_CONFIG_HOME="$WORK/older/.config" XDG_STATE_HOME="$WORK/older/.state" \
  XDG_RUNTIME_DIR="$WORK/admin/run" QT_QPA_PLATFORM=offscreen \
  "$PROGRAMS/meravo-install" "$WORK/older/install" --demo >"$WORK/out" 2>&1 || { cat "$WORK/out" >&2; fail "the older installation"; }
mkdir -p "$WORK/older/db"
cp "$WORK/older/install/db/Meravo.mdb" "$WORK/older/db/Meravo40.mdb"
cp "$WORK/older/install/db/Meravo50.mdb" "$WORK/older/db/Meravo50.mdb"
sqlite3 "$WORK/older/db/Meravo50.mdb" "CREATE TABLE older_rows (n); INSERT INTO older_rows VALUES (50)"
mkdir -p "$WORK/taker/.config"
printf '[Directory]\n' >"$WORK/taker/.config/Meravo50.ini"
printf '[Directory]\nDataBase=%s/\n' "$WORK/older/db" >"$WORK/taker/.config/Meravo40.ini"

share="$WORK/share-take-over"
make_share
settings
db="$share/meravo/db"
# A workstation set up for this share before it was made empty.
as_user ws4 "$(block_of shared-folder-workstation)" || { cat "$WORK/out" >&2; fail "ws4: the workstation's block"; }
as_user taker "$(block_of take-over-folder)" || { cat "$WORK/out" >&2; fail "the take-over's folder block"; }
for ws in taker ws3 ws4; do
  as_user "$ws" "$(block_of take-over-workstation)" || { cat "$WORK/out" >&2; fail "$ws: the take-over's workstation block"; }
done
start_until_open taker "$db/Meravo.mdb"
as_user taker "$(block_of take-over-permissions)" || { cat "$WORK/out" >&2; fail "the take-over's permission block"; }
[ "$(sqlite3 "$db/Meravo50.mdb" "SELECT n FROM older_rows")" = 50 ] || fail "the older data was not taken over"
[ "$(sqlite3 "$db/Meravo.mdb" "SELECT count(*) FROM MV_USER")" = "$(sqlite3 "$WORK/older/db/Meravo40.mdb" "SELECT count(*) FROM MV_USER")" ] ||
  fail "the older start database is not the start database"
for ws in taker ws3 ws4; do
  ini="$WORK/$ws/meravo/Meravo.INI"
  grep -qxF "Aktuelle=Meravo50.mdb" "$ini" && grep -qxF "Database=$db/" "$ini" ||
    { cat "$ini" >&2; fail "$ws: the INI file does not name the older data in the shared folder"; }
done
while IFS= read -r entry; do
  [ "$(stat -c %G "$entry")" = "$group" ] || fail "$entry does not belong to $group"
  [ -n "$(find "$entry" -maxdepth 0 -perm -g+rw)" ] || fail "$entry is not writable by the group"
done < <(find "$db" -type f)
echo "ok: the take-over onto the share makes the older data the workstations' data"
if second_user; then
  for file in Meravo.mdb Meravo50.mdb; do second_user_saves "$db/$file"; done
  echo "ok: after the take-over a second user of the group saves"
fi
