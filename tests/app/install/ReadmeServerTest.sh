#!/usr/bin/env bash
# The README's server and workstation steps, run as written.
#
#   ReadmeServerTest.sh <build> <source>
#
# The blocks marked "<!-- readme-test: KIND -->" in README.md run unchanged
# against a throw-away cluster laid out as Debian lays one out (peer for
# local connections, scram-sha-256 for host ones, a conf.d folder), with the
# programs installed from the build into a prefix of their own. The values
# an administrator names for the site (unmarked blocks) are set here: the
# configuration folder and port of the throw-away cluster, its socket folder
# in PGHOST where Debian's psql finds its own. The restart after
# listen_addresses stands for `systemctl restart postgresql`.
#
# The server blocks switch to the postgres system user: without root they
# are reported skipped, and so are the workstation blocks, which need the
# server's role. The build block is checked as text only: it would build the
# tree that this test runs from.
set -euo pipefail
BUILD="$(cd "$1" && pwd -P)"
SOURCE="$(cd "$2" && pwd -P)"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/app/install/InstallChecks.sh
. "$HERE/InstallChecks.sh"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/meravo-readme.XXXXXX")"
WORK="$(cd "$WORK" && pwd -P)"
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT
BLOCKS="$WORK/blocks"
mkdir -p "$BLOCKS"

readme_blocks "$SOURCE/README.md" "$BLOCKS"
for kind in build server-root workstation start demo-server-root demo-workstation password-change-root \
            password-change; do
  [ -n "$(blocks_of "$kind")" ] || { echo "FAIL: the README has no block marked $kind" >&2; exit 1; }
done

# A fresh build machine gets the build's packages first; scripts/setup
# calls sudo itself where it needs it, and a Debian without sudo has none.
# Each step goes on only when the one before succeeded.
[ "$(grep -n -e '^scripts/setup &&$' -e '^scripts/build &&$' $(blocks_of build) | cut -d: -f1 | tr '\n' ' ')" = "1 2 " ] ||
  { cat $(blocks_of build) >&2; fail "the build block does not run scripts/setup, then scripts/build, each only on success"; }
grep -qw sudo $(blocks_of build) && { cat $(blocks_of build) >&2; fail "the build block calls sudo"; }
# No `set -e`: it would close the administrator's shell on a failed step.
grep -qE '\bset\s+[-+]' $(blocks_of build) && { cat $(blocks_of build) >&2; fail "the build block sets shell options"; }

# The build block as pasted, in a scratch folder that holds an earlier
# build: stand-ins for scripts/setup and scripts/build that end with the
# row's status, and a cpack on the PATH, all recording that they ran. A step
# that fails ends the block with its status, and nothing after it runs.
SCRATCH="$WORK/build-block"
mkdir -p "$SCRATCH/scripts" "$SCRATCH/bin" "$SCRATCH/build"
printf '#!/bin/sh\necho "cpack $* in ${PWD##*/}" >>"%s/ran"\n' "$SCRATCH" >"$SCRATCH/bin/cpack"
chmod +x "$SCRATCH/bin/cpack"
# setup's status|build's status|what ran|the block's status
rows=("0|0|scripts/setup scripts/build cpack -G DEB in build|0"
      "0|5|scripts/setup scripts/build|5"
      "7|0|scripts/setup|7")
for shell in dash bash; do
  for row in "${rows[@]}"; do
    IFS='|' read -r setup build expected status <<<"$row"
    for step in setup build; do
      printf '#!/bin/sh\necho "scripts/%s" >>"%s/ran"\nexit %s\n' "$step" "$SCRATCH" "${!step}" >"$SCRATCH/scripts/$step"
      chmod +x "$SCRATCH/scripts/$step"
    done
    : >"$SCRATCH/ran"
    got=0
    (cd "$SCRATCH" && PATH="$SCRATCH/bin:$PATH" "$shell" "$(blocks_of build)") >"$WORK/out" 2>&1 || got=$?
    ran="$(paste -sd ' ' "$SCRATCH/ran")"
    [ "$ran" = "$expected" ] && [ "$got" = "$status" ] ||
      { cat "$WORK/out" >&2; fail "$shell, setup $setup, build $build: the build block ran [$ran] and ended with $got"; }
  done
done
echo "ok: the build block packages nothing after a failed step"

# Every password step is one line, so that a paste without bracketed paste
# still exports what it reads.
for file in $(grep -l "read -r MERAVO_SERVER_PASSWORD" "$BLOCKS"/*.sh); do
  grep "read -r MERAVO_SERVER_PASSWORD" "$file" | grep -q "; export MERAVO_SERVER_PASSWORD$" ||
    fail "$(basename "$file"): the password step is not one line"
done
# Every server block that runs as postgres starts where postgres may be.
for file in $(grep -l "runuser -u postgres" "$BLOCKS"/*.sh); do
  [ "$(head -n 1 "$file")" = "cd /" ] || fail "$(basename "$file") does not start with cd /"
done

if [ "$(id -u)" -ne 0 ]; then
  for file in $(blocks_of server-root) $(blocks_of demo-server-root); do
    echo "skipped: $(basename "$file") (runs as the postgres system user: needs root)"
  done
  for file in $(blocks_of workstation) $(blocks_of demo-workstation); do
    echo "skipped: $(basename "$file") (needs the role that the server steps make)"
  done
  rm -rf "$WORK"
  exit 77
fi

# shellcheck source=scripts/pg-cluster.sh
. "$SOURCE/scripts/pg-cluster.sh"
trap 'pg_cluster_stop; rm -rf "$WORK"' EXIT
pg_cluster_start peer || fail "no throw-away cluster"
# Debian's postgresql.conf reads the folder conf.d beside it.
"${PG_RUN[@]}" mkdir "$PG_DATA/conf.d"
printf "include_dir = 'conf.d'\n" >>"$PG_DATA/postgresql.conf"

ROLE_PASSWORD="Rolle-$RANDOM-$RANDOM"
OTHER_PASSWORD="Andere-$RANDOM-$RANDOM"
NEW_PASSWORD="Neu-$RANDOM-$RANDOM"
SUPERVISOR_PASSWORD="Hygiene-Start-$RANDOM"

# One shell running the given blocks one after another, the site's values
# set first; a block that ends with a failure ends it.
script_of() {
  local settings="$1" file n=0
  shift
  printf 'set -u\n%s\n' "$settings"
  for file in "$@"; do
    n=$((n + 1))
    cat "$file"
    printf '%s\n' "status=\$?; [ \$status -eq 0 ] || { echo \"$(basename "$file") ended with \$status\" >&2; exit 1; }"
  done
}

# Runs a script in bash with `input` on standard input; its output goes to
# $WORK/out. Neither password may show in it.
run_script() {
  local script="$1" input="$2"
  shift 2
  local status=0
  printf '%s' "$input" | "$@" bash -c "$script" >"$WORK/out" 2>&1 || status=$?
  if grep -qF -e "$ROLE_PASSWORD" -e "$OTHER_PASSWORD" -e "$NEW_PASSWORD" -e "$SUPERVISOR_PASSWORD" "$WORK/out"; then
    fail "a password was shown"
  fi
  return "$status"
}

as_postgres() {
  "${PG_RUN[@]}" env PGHOST="$PG_SOCKET" "$PG_BIN/psql" -X -At -p "$PG_PORT" -d postgres -v ON_ERROR_STOP=1 -c "$1"
}

# ---- The server ----

# Root's shell stands in a folder that postgres may not enter.
mkdir -m 700 "$WORK/root-only"
SERVER_SETTINGS="cd '$WORK/root-only'
conf=$PG_DATA port=$PG_PORT
role=meravo database=meravo
network=127.0.0.1/32
export PGHOST=$PG_SOCKET"
# Run twice: a second run changes nothing and stops at nothing; typed with
# another password, it says the role's password was kept.
for password in "$ROLE_PASSWORD" "$OTHER_PASSWORD"; do
  run_script "$(script_of "$SERVER_SETTINGS" $(blocks_of server-root))" "$password"$'\n' \
    env -u PGUSER -u PGPASSWORD -u PGDATABASE || { cat "$WORK/out" >&2; fail "the server blocks"; }
  if grep -qi "could not change directory" "$WORK/out"; then
    cat "$WORK/out" >&2
    fail "a server block warns of the current folder"
  fi
done
grep -qF "The role meravo exists already and keeps its password. To change it, follow \"When the role's password changes\"" \
  "$WORK/out" || { cat "$WORK/out" >&2; fail "the second run does not say the role's password was kept and how to change it"; }
echo "ok: the server blocks ran twice"

# A password step left out: the role step says so and makes nothing.
run_script "$(script_of "$SERVER_SETTINGS
role=meravo_missing database=meravo_missing" $(blocks_of server-root | sed -n 2p))" "" \
  env -u MERAVO_SERVER_PASSWORD && fail "the role step ran without a password"
grep -qF "MERAVO_SERVER_PASSWORD is not set" "$WORK/out" || { cat "$WORK/out" >&2; fail "no word on the missing password"; }
[ "$(as_postgres "SELECT count(*) FROM pg_roles WHERE rolname = 'meravo_missing'")" = 0 ] ||
  fail "a role was made without a password"

# Stands for `systemctl restart postgresql`; the command line keeps the
# throw-away cluster on 127.0.0.1 over the README's '*', so the file's
# setting is read but not applied.
"${PG_RUN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DATA" -w -t 60 restart >/dev/null || fail "restart"

[ "$(as_postgres "SELECT setting FROM pg_file_settings WHERE name = 'listen_addresses'
                  AND sourcefile LIKE '%/conf.d/meravo.conf'")" = "*" ] ||
  fail "listen_addresses is not set in conf.d"
[ "$(as_postgres "SELECT count(*) FROM pg_hba_file_rules WHERE type = 'host' AND database = '{meravo}'
                  AND user_name = '{meravo}' AND address = '127.0.0.1' AND auth_method = 'scram-sha-256'
                  AND error IS NULL")" = 1 ] || fail "pg_hba.conf does not hold the workstations' line once"
[ "$(as_postgres "SELECT rolpassword LIKE 'SCRAM-SHA-256\$%' FROM pg_authid WHERE rolname = 'meravo'")" = t ] ||
  fail "the role's password is not a scram-sha-256 one"
[ "$(as_postgres "SELECT pg_get_userbyid(datdba) || ' ' || pg_encoding_to_char(encoding) || ' ' || datctype
                  FROM pg_database WHERE datname = 'meravo'")" = "meravo UTF8 C.UTF-8" ] ||
  fail "the database is not the role's UTF-8 one"
# The role reaches its database over TCP with its password.
[ "$(PGPASSWORD="$ROLE_PASSWORD" psql -X -At -h 127.0.0.1 -p "$PG_PORT" -U meravo -d meravo -c 'SELECT current_user')" = meravo ] ||
  fail "the role does not reach its database over TCP"
echo "ok: listen_addresses, pg_hba.conf and the role as the README makes them"

# ---- The workstations ----

DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix /usr >"$WORK/cmake-install.log" ||
  { cat "$WORK/cmake-install.log" >&2; fail "cmake --install"; }
PREFIX="$WORK/stage/usr"
FORBIDDEN=("$BUILD" "$SOURCE")
WORKSTATION_SETTINGS="server=127.0.0.1 port=$PG_PORT
role=meravo database=meravo"

# A workstation's shell: a home of its own, the programs of the installed
# prefix on PATH, the system's ODBC drivers, nothing of the test's server.
# unixODBC looks for a user's odbc.ini in the home of the passwd entry, not
# in $HOME: ODBCINI names the test home's one, as that home would.
workstation() {
  local home="$WORK/$1"
  shift
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  env -u ODBCSYSINI -u MERAVO_SUPERVISOR_PASSWORD -u MERAVO_SERVER_PASSWORD -u MERAVO_DATA_DIR \
    -u PGHOST -u PGPORT -u PGUSER -u PGPASSWORD HOME="$home" ODBCINI="$home/.odbc.ini" XDG_CONFIG_HOME="$home/.config" \
    XDG_STATE_HOME="$home/.state" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    PATH="$PREFIX/bin:$PATH" "$@"
}

# The first workstation had a data source of that name before, pointing
# elsewhere, beside one of another program.
mkdir -p "$WORK/ws1"
printf '[OTHER]\nDriver=SQLite3\nDatabase=/tmp/other.db\n\n[KELVOR]\nDriver=PostgreSQL Unicode\nServername=old-host\nPort=1\n' \
  >"$WORK/ws1/.odbc.ini"

inputs=("$ROLE_PASSWORD"$'\n'"$SUPERVISOR_PASSWORD"$'\n'"$SUPERVISOR_PASSWORD"$'\n' "$ROLE_PASSWORD"$'\n')
n=0
for ws in ws1 ws2; do
  run_script "$(script_of "$WORKSTATION_SETTINGS" $(blocks_of workstation))" "${inputs[$n]}" workstation "$ws" ||
    { cat "$WORK/out" >&2; fail "the workstation blocks on $ws"; }
  n=$((n + 1))
  [ "$(grep -c '^\[KELVOR\]$' "$WORK/$ws/.odbc.ini")" = 1 ] || fail "$ws: not one [KELVOR] section"
  grep -qxF "Servername=127.0.0.1" "$WORK/$ws/.odbc.ini" || fail "$ws: the data source does not name the server"
  ini="$WORK/$ws/meravo/Meravo.INI"
  [ -f "$ini" ] || fail "$ws: no installation"
  grep -qF "$ROLE_PASSWORD" "$ini" && fail "$ws: the role's password stands in the clear"
  paths="$(ini_paths "$ini")"
  grep -qxF "$PREFIX/share/meravo" <<<"$paths" ||
    { cat "$ini" >&2; fail "$ws: the INI file does not name the installed data"; }
done
grep -qxF "[OTHER]" "$WORK/ws1/.odbc.ini" || fail "the other data source was dropped"
grep -qF "old-host" "$WORK/ws1/.odbc.ini" && fail "the earlier [KELVOR] section stayed"
echo "ok: two workstations on the server database"

# Without a server named, the data source step writes nothing.
mkdir -p "$WORK/ws3"
run_script "$(script_of "port=$PG_PORT role=meravo database=meravo" $(blocks_of workstation | sed -n 2p))" "" \
  workstation ws3 && fail "the data source step ran without a server"
grep -qF "KELVOR" "$WORK/ws3/.odbc.ini" 2>/dev/null && fail "a data source without a server was written"
[ ! -e "$WORK/ws3/.odbc.ini.new" ] || fail "the data source step left .odbc.ini.new"
# The installations are the users' own INI files, by a link.
for ws in ws1 ws2; do
  [ "$(readlink "$WORK/$ws/.config/Meravo.INI")" = "$WORK/$ws/meravo/Meravo.INI" ] ||
    fail "$ws: the installation is not linked as the user's Meravo.INI"
done

# The program's start, as the README writes it, on the second workstation.
start="$(cat $(blocks_of start | head -n 1))"
[ "$start" = 'meravo .INI="$HOME/meravo/Meravo.INI"' ] || fail "the README starts the program otherwise: $start"
(cd "$WORK/ws2" && workstation ws2 bash -c \
  ". '$HERE/InstallChecks.sh'; FORBIDDEN=('$BUILD' '$SOURCE'); program_starts '$PREFIX' \"\$HOME/meravo/Meravo.INI\"") ||
  fail "the program's start on the second workstation"
echo "ok: the program starts on the second workstation"

# ---- The demo on the server ----

run_script "$(script_of "$SERVER_SETTINGS" $(blocks_of demo-server-root))" "" env ||
  { cat "$WORK/out" >&2; fail "the demo's server block"; }
for ws in ws1 ws2; do
  run_script "$(script_of "$WORKSTATION_SETTINGS" $(blocks_of workstation | sed -n 1p) $(blocks_of demo-workstation))" \
    "$ROLE_PASSWORD"$'\n' workstation "$ws" || { cat "$WORK/out" >&2; fail "the demo on $ws"; }
  [ -f "$WORK/$ws/meravo-demo/Meravo.INI" ] || fail "$ws: no demo installation"
done
[ "$(PGPASSWORD="$ROLE_PASSWORD" psql -X -At -h 127.0.0.1 -p "$PG_PORT" -U meravo -d meravo_demo \
     -c "SELECT count(*) > 0 FROM information_schema.tables WHERE table_schema = 'public'")" = t ] ||
  fail "the demo database holds no tables"
echo "ok: the demo on the server, two workstations"

# ---- A changed password ----

run_script "$(script_of "$SERVER_SETTINGS" $(blocks_of server-root | head -n 1) $(blocks_of password-change-root))" \
  "$NEW_PASSWORD"$'\n' env -u PGUSER -u PGPASSWORD -u PGDATABASE ||
  { cat "$WORK/out" >&2; fail "the server's password change"; }
grep -qi "could not change directory" "$WORK/out" && { cat "$WORK/out" >&2; fail "the password change warns of the folder"; }
[ "$(PGPASSWORD="$NEW_PASSWORD" psql -X -At -h 127.0.0.1 -p "$PG_PORT" -U meravo -d meravo -c 'SELECT current_user')" = meravo ] ||
  fail "the role does not log in with its new password"
for ws in ws1 ws2; do
  run_script "$(script_of "" $(blocks_of password-change))" "$NEW_PASSWORD"$'\n' workstation "$ws" ||
    { cat "$WORK/out" >&2; fail "the password change on $ws"; }
  [ "$(grep -c "updated the role's password" "$WORK/out")" = 2 ] ||
    { cat "$WORK/out" >&2; fail "$ws: not both installations took the new password"; }
  # A second install on the folder tries the password given: the new one
  # is the installation's now, the old one is refused.
  for folder in meravo meravo-demo; do
    run_script "meravo-install ~/$folder --server KELVOR" "" workstation "$ws" env MERAVO_SERVER_PASSWORD="$NEW_PASSWORD" ||
      { cat "$WORK/out" >&2; fail "$ws: $folder is not kept with the new password"; }
    grep -q "^kept: " "$WORK/out" || { cat "$WORK/out" >&2; fail "$ws: $folder is not said to be kept"; }
  done
  run_script "meravo-install ~/meravo --server KELVOR" "" workstation "$ws" env MERAVO_SERVER_PASSWORD="$ROLE_PASSWORD" &&
    fail "$ws: the old password was taken"
  grep -qF -- "--update-server-password" "$WORK/out" || { cat "$WORK/out" >&2; fail "$ws: the refusal names no step"; }
done
echo "ok: a changed password, the server and every installation of both workstations"

# ---- The password steps pasted into a terminal ----

# A terminal without bracketed paste hands a pasted block to the shell as if
# typed; the shell reads it line by line, and `read` takes the next line
# waiting. The administrator types the password at the prompt. Under dash
# (the login shell of a user made by useradd on Debian) and bash, the new
# password must reach the server and the installations, and never show on
# the terminal or in the shell's history.
printf '%s\n' "$SERVER_SETTINGS" >"$WORK/server-settings.sh"
printf '%s\n' "$WORKSTATION_SETTINGS" >"$WORK/workstation-settings.sh"
# Each block as pasted, and where it reads the password, the password typed
# at its prompt.
pasted_steps() {
  local file
  for file in "$@"; do
    printf 'paste:%s\n' "$file"
    if grep -q "read -r MERAVO_SERVER_PASSWORD" "$file"; then
      printf 'type:%s\n' "$(sed -n "s/^printf '\([^']*\)'.*/\1/p" "$file")"
    fi
  done
}
for shell in dash bash; do
  password="Getippt-$shell-$RANDOM-$RANDOM"
  transcript="$WORK/terminal-$shell"
  pasted_out() {
    if grep -qF "$password" "$transcript" "$WORK/history-$shell" 2>/dev/null; then
      cat "$transcript" >&2
      fail "$shell: the typed password showed on the terminal or stands in the history"
    fi
  }
  mapfile -t steps < <(pasted_steps "$WORK/server-settings.sh" $(blocks_of server-root | head -n 1) \
                         $(blocks_of password-change-root))
  PASTE_PASSWORD="$password" HISTFILE="$WORK/history-$shell" \
    env -u PGUSER -u PGPASSWORD -u PGDATABASE "$HERE/PasteInTerminal.py" "$shell" "$transcript" "${steps[@]}" ||
    { cat "$transcript" >&2; fail "$shell: the server's password change in a terminal"; }
  pasted_out
  [ "$(PGPASSWORD="$password" psql -X -At -h 127.0.0.1 -p "$PG_PORT" -U meravo -d meravo -c 'SELECT current_user' 2>&1)" = meravo ] ||
    { cat "$transcript" >&2; fail "$shell: the password typed in the terminal did not reach the server"; }
  # A further workstation, every block of its section pasted.
  mkdir -p "$WORK/pasted-$shell"
  mapfile -t steps < <(pasted_steps "$WORK/workstation-settings.sh" $(blocks_of workstation))
  PASTE_PASSWORD="$password" HISTFILE="$WORK/history-$shell" \
    workstation "pasted-$shell" "$HERE/PasteInTerminal.py" "$shell" "$transcript" "${steps[@]}" ||
    { cat "$transcript" >&2; fail "$shell: the workstation's blocks in a terminal"; }
  pasted_out
  grep -q "joined the server database" "$transcript" && [ -f "$WORK/pasted-$shell/meravo/Meravo.INI" ] ||
    { cat "$transcript" >&2; fail "$shell: the workstation's blocks pasted in a terminal made no installation"; }
  mapfile -t steps < <(pasted_steps $(blocks_of password-change))
  PASTE_PASSWORD="$password" HISTFILE="$WORK/history-$shell" \
    workstation ws1 "$HERE/PasteInTerminal.py" "$shell" "$transcript" "${steps[@]}" ||
    { cat "$transcript" >&2; fail "$shell: the workstation's password change in a terminal"; }
  pasted_out
  [ "$(grep -c "updated the role's password" "$transcript")" = 2 ] ||
    { cat "$transcript" >&2; fail "$shell: not both installations took the password typed in the terminal"; }
  for folder in meravo meravo-demo; do
    run_script "meravo-install ~/$folder --server KELVOR" "" workstation ws1 env MERAVO_SERVER_PASSWORD="$password" ||
      { cat "$WORK/out" >&2; fail "$shell: $folder does not open with the password typed in the terminal"; }
  done
done
echo "ok: the password steps pasted into a terminal, under dash and bash"
