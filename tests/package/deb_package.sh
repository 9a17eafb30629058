#!/usr/bin/env bash
# Builds the Debian package from the build tree into a scratch folder and checks what a user
# would install: lintian reports no error, the packaged binary carries no path of the machine
# that built it (the build folder, the source folder, an install prefix other than /usr), the
# package holds its copyright file, and the binary, unpacked anywhere, finds the data it ships.
# Usage: deb_package.sh CPACK BUILD_DIR SOURCE_DIR VERSION CONFIGURED_PREFIX
set -euo pipefail
cpack=$1 build=$2 source=$3 version=$4 prefix=$5

tmp=$(mktemp -d "${TMPDIR:-/tmp}/p8_deb_package.XXXXXX")
trap '[ -n "${P8_KEEP:-}" ] || rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_STATE_HOME=$tmp/home/state
export XDG_CONFIG_HOME=$tmp/home/config XDG_CACHE_HOME=$tmp/home/cache
unset P8_DATA_DIR P8_STORE P8_LOG XDG_PICTURES_DIR
mkdir -p "$HOME"

start=$(date +%s)
(cd "$build" && "$cpack" -G DEB -B "$tmp/out") >"$tmp/cpack.txt" 2>&1 ||
  fail "cpack exits with $?: $(cat "$tmp/cpack.txt")"
deb=$tmp/out/pocket-eight_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $deb; cpack says: $(cat "$tmp/cpack.txt")"
echo "package: $(stat -c %s "$deb") bytes, made in $(($(date +%s) - start)) s"

echo "== lintian"
lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$tmp/lintian.txt" ||
  true
if grep -q '^E: ' "$tmp/lintian.txt"; then fail "lintian reports errors (lines above)"; fi

root=$tmp/root
dpkg-deb -x "$deb" "$root"
game=$root/usr/games/pocket-eight
[ -x "$game" ] || fail "no binary at usr/games/pocket-eight"

# Every absolute path the binary names lies under /usr, save the ELF interpreter and the
# kernel's own files; and none of the building machine's folders appears even inside a text.
strings -n 4 "$game" >"$tmp/strings.txt"
for folder in "$(realpath "$build")" "$(realpath "$source")" "$prefix"; do
  [ "$folder" = /usr ] && continue
  if grep -nF "$folder" "$tmp/strings.txt"; then fail "the packaged binary names $folder"; fi
done
grep -oE '(^|[^A-Za-z0-9_./:~-])/[A-Za-z0-9_.+-]+/[^[:space:]"]*' "$tmp/strings.txt" |
  sed 's|^[^/]||' | sort -u >"$tmp/paths.txt"
if grep -vE '^/usr/|^/lib(64|32|x32)?/ld-|^/(proc|dev|sys)/' "$tmp/paths.txt"; then
  fail "the packaged binary names paths outside /usr (lines above)"
fi

copyright=$root/usr/share/doc/pocket-eight/copyright
[ -f "$copyright" ] || fail "no usr/share/doc/pocket-eight/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "the copyright file is not in the machine-readable format"

# Unpacked into a scratch folder, the binary reads the data beside it, not a copy on the system.
out=$("$game" --version) || fail "--version exits with $?"
[ "$out" = "pocket-eight $version" ] || fail "--version prints '$out'"
"$game" --headless --frames 30 >"$tmp/run.txt" 2>&1 || fail "the packaged game exits with $?"
log=$XDG_STATE_HOME/PocketEight/pocket-eight.log
grep -qF "pocket-eight $version, data in $root/usr/share/pocket-eight" "$log" ||
  fail "the packaged game does not read the data it ships: $(head -3 "$log")"
if grep -iE "cannot|missing|not found|refused|no such" "$log"; then
  fail "the packaged game could not load all of its data (lines above)"
fi
echo "package OK: $(du -sh "$root" | cut -f1) unpacked"
