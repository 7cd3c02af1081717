# Sourced, not run: a throw-away PostgreSQL cluster in a temporary folder,
# started on 127.0.0.1 on a free port, its socket in a folder of its own.
#
#   pg_cluster_start <local auth>   initdb with that method for local
#                                   connections and scram-sha-256 for host
#                                   ones; sets PG_BIN, PG_WORK, PG_DATA,
#                                   PG_SOCKET, PG_PORT and PG_RUN (the
#                                   prefix that runs a command as the
#                                   cluster's owner)
#   pg_cluster_stop                 stops it and removes the folder

PG_WORK=""
PG_RUN=()
PG_BIN=""
PG_DATA=""
PG_SOCKET=""
PG_PORT=""

pg_cluster_stop() {
  if [ -n "$PG_WORK" ] && [ -d "$PG_WORK" ]; then
    if [ -f "$PG_DATA/postmaster.pid" ]; then
      "${PG_RUN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DATA" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$PG_WORK"
  fi
}

pg_cluster_start() {
  local local_auth="$1"
  PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -z "$PG_BIN" ] || [ ! -x "$PG_BIN/initdb" ]; then
    echo "PostgreSQL server programs not found" >&2
    return 1
  fi
  PG_WORK="$(mktemp -d "${TMPDIR:-/tmp}/meravo-pg.XXXXXX")"
  PG_DATA="$PG_WORK/data"
  PG_SOCKET="$PG_WORK/run"
  chmod 755 "$PG_WORK"
  mkdir -p "$PG_DATA" "$PG_SOCKET"
  # initdb and the server refuse to run as root.
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$PG_DATA" "$PG_SOCKET"
    PG_RUN=(runuser -u postgres --)
  else
    PG_RUN=()
  fi
  chmod 700 "$PG_DATA" "$PG_SOCKET"

  "${PG_RUN[@]}" "$PG_BIN/initdb" -D "$PG_DATA" -U postgres --auth-local="$local_auth" \
    --auth-host=scram-sha-256 -E UTF8 --no-instructions >"$PG_WORK/initdb.log" 2>&1 || {
      cat "$PG_WORK/initdb.log" >&2
      return 1
    }

  local attempt
  PG_PORT=""
  for attempt in 1 2 3 4 5 6 7 8; do
    PG_PORT=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    if ss -ltn 2>/dev/null | grep -q ":$PG_PORT\b"; then
      continue
    fi
    if "${PG_RUN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$PG_SOCKET/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $PG_PORT -k $PG_SOCKET -c fsync=off -c max_connections=200" \
      start >/dev/null 2>&1; then
      return 0
    fi
    PG_PORT=""
  done
  echo "the PostgreSQL test server did not start" >&2
  cat "$PG_SOCKET/server.log" >&2 2>/dev/null || true
  return 1
}
