#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR, validates the desktop entry and the AppStream
# metainfo there, and starts the installed program on Qt's offscreen platform.
# Usage: check_install.sh BUILD_DIR BINDIR DATADIR APP_ID VERSION (BINDIR and DATADIR absolute,
# as the program was built to know them). Exits 77 (skipped) when a validator is missing
# outside CI.
set -euo pipefail
build=$1 bindir=$2 datadir=$3 app_id=$4 version=$5

for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: install desktop-file-utils and appstream (scripts/deps.sh)"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done

root=$(mktemp -d)
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$root/dest" cmake --install "$build" >/dev/null
dest=$root/dest

# Every file lands where the desktop, the man command and the program itself look.
expected=(
  "$bindir/serial-data-logger"
  "$datadir/serial-data-logger/Ardvane.png"
  "$datadir/serial-data-logger/Ardvane.ico"
  "$datadir/applications/$app_id.desktop"
  "$datadir/metainfo/$app_id.metainfo.xml"
  "$datadir/icons/hicolor/scalable/apps/$app_id.svg"
  "$datadir/man/man1/serial-data-logger.1.gz"
  "$datadir/doc/serial-data-logger/copyright"
)
for size in 16 24 32 48 64 128 256; do
  expected+=("$datadir/icons/hicolor/${size}x$size/apps/$app_id.png")
done
for file in "${expected[@]}"; do
  [ -s "$dest$file" ] || fail "not installed: $file"
done
for size in 16 24 32 48 64 128 256; do
  file "$dest$datadir/icons/hicolor/${size}x$size/apps/$app_id.png" | grep -q "$size x $size" \
    || fail "the ${size}x$size icon has another size"
done

desktop-file-validate "$dest$datadir/applications/$app_id.desktop"
appstreamcli validate --no-net --explain "$dest$datadir/metainfo/$app_id.metainfo.xml"
if command -v man >/dev/null; then
  # Warnings from the formatter mean broken markup in the page.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$dest$datadir/man/man1/serial-data-logger.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page has markup problems: $warnings"
fi

# The command line of the installed program.
installed=$dest$bindir/serial-data-logger
[ "$("$installed" --version)" = "serial-data-logger $version" ] || fail "--version prints the wrong text"
"$installed" --help | grep -q -- "--version" || fail "--help does not list the options"
set +e
"$installed" --no-such-option >"$root/out" 2>"$root/err"
status=$?
set -e
[ "$status" -eq 2 ] || fail "an unknown option exits with $status, not 2"
grep -q "no-such-option" "$root/err" || fail "an unknown option is not named on standard error"
[ ! -s "$root/out" ] || fail "an unknown option writes to standard output"

# The installed program starts, shows its window with its theme, and keeps running until ended.
mkdir -p "$root/home"
HOME="$root/home" "$installed" >"$root/out" 2>"$root/err" &
program_pid=$!
sleep 2
kill -0 "$program_pid" 2>/dev/null || { cat "$root/out" "$root/err"; fail "the installed program ended on its own"; }
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=
[ -d "$root/home/.DuzirazOzuvAzirav" ] || fail "the program did not get as far as its settings folder"
if grep -E "cannot be applied|Failed to set icon" "$root/out"; then
  fail "the installed program did not find its theme or icons"
fi
echo "installed program checked under $dest"
