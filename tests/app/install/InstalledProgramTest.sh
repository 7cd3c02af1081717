#!/usr/bin/env bash
# The program as it is installed, not as it lies in the build folder.
#
#   InstalledProgramTest.sh prefix  <build> <source>
#     installs with DESTDIR into a temporary prefix, moves the prefix to a
#     second path and makes a demo installation and starts the program there;
#   InstalledProgramTest.sh package <build> <source> <version>
#     builds the Debian package, checks its name, its files and its
#     dependencies, and does the same from the package's unpacked files.
#
# Neither the INI file nor the running program may name the build folder,
# the source tree or the place the files were first put.
set -euo pipefail
MODE="$1"
BUILD="$(cd "$2" && pwd -P)"
SOURCE="$(cd "$3" && pwd -P)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/meravo-installed.XXXXXX")"
WORK="$(cd "$WORK" && pwd -P)"
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=tests/app/install/InstallChecks.sh
. "$(dirname "${BASH_SOURCE[0]}")/InstallChecks.sh"
FORBIDDEN=("$BUILD" "$SOURCE" "$WORK/stage")

# Makes a demo installation with the programs of the prefix $1 and starts
# the program on it; the data must come from $1/share/meravo.
check_prefix() {
  local prefix="$1" home="$WORK/home" demo="$WORK/demo"
  rm -rf "$home" "$demo"
  mkdir -p "$home/.config" "$home/run"
  chmod 700 "$home/run"
  # A runtime folder of its own: the program's one-instance lock lies there.
  local run=(env -u MERAVO_DATA_DIR -u ODBCINI HOME="$home" XDG_CONFIG_HOME="$home/.config"
             XDG_STATE_HOME="$home/.state" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen
             MERAVO_SUPERVISOR_PASSWORD=Installiert-7 PATH="$prefix/bin:$PATH")
  # From another working folder, so that nothing is found by chance.
  (cd "$home" && "${run[@]}" meravo-install "$demo" --demo) >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "meravo-install --demo from $prefix"; }
  local ini="$demo/Meravo.INI"
  [ -f "$ini" ] || fail "no $ini"

  # Every value of the INI file that is a path.
  local paths
  paths="$(ini_paths "$ini")"
  grep -qxF "$prefix/share/meravo" <<<"$paths" ||
    { cat "$ini" >&2; fail "the INI file does not name $prefix/share/meravo"; }
  if grep -rlF "$BUILD" "$demo" >/dev/null; then
    fail "a file of the installation names the build folder: $(grep -rlF "$BUILD" "$demo" | head -n 1)"
  fi

  (cd "$home" && program_starts "$prefix" "$ini" "${run[@]}") || fail "the program's start from $prefix"
  echo "ok: demo installation and start from $prefix"

  # Where no display can be reached (over ssh, a display that is gone) the
  # program says so in one line and ends with status 1; no platform is named.
  local said ended=0
  said="$(cd "$home" && timeout 60 "${run[@]}" env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:65534 \
            "$prefix/bin/meravo" ".INI=$ini" 2>&1)" || ended=$?
  [ "$ended" = 1 ] && [ "$(wc -l <<<"$said")" = 1 ] &&
    grep -qF 'DISPLAY ":65534", WAYLAND_DISPLAY not set' <<<"$said" ||
    fail "without a display the program ended with $ended and said: $said"
  echo "ok: without a display the program says so in one line"

  # The user had no Meravo.INI: the installation is linked as theirs, and
  # plain `meravo` (as the desktop entry starts it) opens it.
  [ -L "$home/.config/Meravo.INI" ] && [ "$(readlink "$home/.config/Meravo.INI")" = "$ini" ] ||
    { cat "$WORK/install.log" >&2; fail "the installation is not linked as $home/.config/Meravo.INI"; }
  grep -qF "linked $home/.config/Meravo.INI" "$WORK/install.log" || fail "meravo-install does not say it linked the INI"
  (cd "$home" && program_starts "$prefix" "" "${run[@]}") || fail "plain meravo from $prefix"
  echo "ok: plain meravo starts the linked installation"

  # The desktop entry starts `meravo`, with the program's logo as its icon.
  local entry="$prefix/share/applications/meravo.desktop" icon="$prefix/share/icons/hicolor/256x256/apps/meravo.png"
  [ -f "$entry" ] || fail "no desktop entry $entry"
  grep -qxF "Name=Meravo Hygieneplanung" "$entry" && grep -qxF "Exec=meravo" "$entry" &&
    grep -qxF "Icon=meravo" "$entry" || { cat "$entry" >&2; fail "the desktop entry does not start meravo with its icon"; }
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG icon $icon"
  echo "ok: the desktop entry and its icon"
}

case "$MODE" in
  prefix)
    DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix /opt/meravo >"$WORK/cmake-install.log" ||
      { cat "$WORK/cmake-install.log" >&2; fail "cmake --install"; }
    for f in bin/meravo bin/meravo-install share/meravo/language.mdb; do
      [ -f "$WORK/stage/opt/meravo/$f" ] || fail "the install step did not put $f"
    done
    [ -z "$(find "$WORK/stage/opt/meravo/bin" -type f ! -name 'meravo*')" ] ||
      fail "bin/ holds more than the programs: $(ls "$WORK/stage/opt/meravo/bin")"
    cp -a "$WORK/stage/opt/meravo" "$WORK/moved"
    rm -rf "$WORK/stage"
    check_prefix "$WORK/moved"
    ;;
  package)
    VERSION="$4"
    ARCH="$(dpkg --print-architecture)"
    (cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out") >"$WORK/cpack.log" 2>&1 ||
      { cat "$WORK/cpack.log" >&2; fail "cpack"; }
    DEB="$WORK/out/meravo_${VERSION}_${ARCH}.deb"
    [ -f "$DEB" ] || fail "no package $DEB (made: $(ls "$WORK/out"))"
    dpkg-deb -c "$DEB" | awk '{print $NF}' >"$WORK/contents"
    for f in usr/bin/meravo usr/bin/meravo-install usr/share/meravo/language.mdb usr/share/meravo/MeravoSchema.tsv \
             usr/share/meravo/DesExport.ini usr/share/meravo/demo/Demo.tsv usr/share/meravo/html/MenuTop.bin \
             usr/share/applications/meravo.desktop usr/share/icons/hicolor/256x256/apps/meravo.png; do
      grep -qxF "./$f" "$WORK/contents" || fail "the package does not hold /$f"
    done
    for d in layouts vorlagen demo/symbole; do
      grep -q "^\./usr/share/meravo/$d/." "$WORK/contents" || fail "the package holds no files in /usr/share/meravo/$d"
    done
    DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
    # Library packages by the start of their names, which carry a version.
    for p in libqt6widgets libodbc libsodium qt6-qpa-plugins odbc-postgresql; do
      [[ "$DEPENDS" =~ (^|[ ,])$p ]] || fail "the package does not depend on $p: $DEPENDS"
    done
    # Files are shown through the desktop's xdg-open.
    RECOMMENDS="$(dpkg-deb -f "$DEB" Recommends)"
    [[ "$RECOMMENDS" =~ (^|[ ,])xdg-utils([ ,]|$) ]] || fail "the package does not recommend xdg-utils: $RECOMMENDS"
    dpkg-deb -x "$DEB" "$WORK/unpacked"
    cp -a "$WORK/unpacked/usr" "$WORK/moved"
    rm -rf "$WORK/unpacked"
    check_prefix "$WORK/moved"
    echo "ok: $(basename "$DEB"), depends on $DEPENDS"
    ;;
  *)
    fail "unknown mode $MODE"
    ;;
esac
