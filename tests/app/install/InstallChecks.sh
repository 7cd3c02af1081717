# Sourced by the tests of the installed program: the program's start from
# an installed prefix, and the folders it must not touch.
#
#   FORBIDDEN        folders (set by the caller) that nothing may lie in
#   forbidden PATH   true when PATH lies in one of them
#   fail TEXT        ends the test
#   ini_paths INI    the values of the INI file that are absolute paths,
#                    after any that lies in FORBIDDEN has ended the test
#   program_starts PREFIX INI [ENV ...]
#                    starts PREFIX/bin/meravo on INI (under `env ENV ...`;
#                    with INI empty, plain `meravo`, which searches for it),
#                    waits until it has its language texts open from
#                    PREFIX/share/meravo and holds nothing of FORBIDDEN, and
#                    ends it again; without a screen nobody logs in, so being
#                    up is what can be seen
#   readme_blocks README FOLDER
#                    writes each block of README marked
#                    "<!-- readme-test: KIND -->" into FOLDER as NN-KIND.sh,
#                    in the README's order
#   blocks_of KIND   the files of the blocks marked KIND (in $BLOCKS)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

forbidden() {
  local folder
  for folder in "${FORBIDDEN[@]}"; do
    case "$1" in
      "$folder" | "$folder"/*) return 0 ;;
    esac
  done
  return 1
}

ini_paths() {
  local value
  while IFS= read -r value; do
    value="${value%/}"
    forbidden "$value" && fail "$1 names $value"
    printf '%s\n' "$value"
  done < <(sed -n 's/^[^=;[]*=[[:space:]]*\(\/.*\)$/\1/p' "$1" | tr -d '\r')
}

program_starts() {
  local prefix="$1" ini="$2"
  shift 2
  local log pid up=0 attempt file status=0
  log="$(mktemp "${TMPDIR:-/tmp}/meravo-start.XXXXXX")"
  # Files the test itself holds open (ctest's log) are inherited, not opened.
  local inherited
  inherited="$(for file in /proc/$BASHPID/fd/*; do readlink "$file" 2>/dev/null; done)"
  local args=()
  [ -z "$ini" ] || args=(".INI=$ini")
  "$@" "$prefix/bin/meravo" "${args[@]}" >"$log" 2>&1 &
  pid=$!
  for attempt in $(seq 1 120); do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended at its start:" >&2
      status=1
      break
    fi
    for file in /proc/"$pid"/fd/*; do
      file="$(readlink "$file" 2>/dev/null || true)"
      if forbidden "$file" && ! grep -qxF "$file" <<<"$inherited"; then
        echo "the program opened $file" >&2
        status=1
      fi
      [ "$file" = "$prefix/share/meravo/language.mdb" ] && up=1
    done
    [ "$status" -eq 0 ] && [ "$up" -eq 0 ] || break
    sleep 0.25
  done
  if [ "$status" -eq 0 ] && [ "$up" -eq 0 ]; then
    echo "the program did not open its language texts from $prefix/share/meravo; it holds:" >&2
    ls -l /proc/"$pid"/fd/ >&2 2>/dev/null || true
    status=1
  fi
  if [ "$status" -eq 0 ]; then
    while IFS= read -r file; do
      if forbidden "$file"; then
        echo "the program loaded $file" >&2
        status=1
      fi
    done < <(awk '$6 ~ /^\// {print $6}' /proc/"$pid"/maps 2>/dev/null | sort -u)
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

readme_blocks() {
  awk -v out="$2" '
    /^<!-- readme-test: [a-z-]+ -->$/ { kind = $3; next }
    kind != "" && $0 == "```sh" { n++; file = sprintf("%s/%02d-%s.sh", out, n, kind); inblock = 1; kind = ""; next }
    inblock && $0 == "```" { inblock = 0; close(file); next }
    inblock { print > file; next }
    { kind = "" }
  ' "$1"
}

blocks_of() {
  ls "$BLOCKS" | grep -E "^[0-9]+-$1\.sh$" | sed "s|^|$BLOCKS/|"
}
