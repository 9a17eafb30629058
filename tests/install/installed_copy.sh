#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the installed tree elsewhere and runs the
# moved copy from outside the source tree, with the user's folders in the scratch folder too:
# it must report its version and folders, find its data beside itself, play two seconds
# off-screen with a screenshot and a clean log, and ship a desktop entry and metainfo that
# their validators accept.
# Usage: installed_copy.sh CMAKE BUILD_DIR VERSION DESKTOP_ID
set -euo pipefail
cmake=$1 build=$2 version=$3 id=$4

tmp=$(mktemp -d "${TMPDIR:-/tmp}/p8_installed_copy.XXXXXX")
trap '[ -n "${P8_KEEP:-}" ] || rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$tmp/first" >/dev/null
mv "$tmp/first" "$tmp/moved"
prefix=$tmp/moved
game=$prefix/bin/pocket-eight
[ -x "$game" ] || fail "no binary at $game"

cd "$tmp"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_STATE_HOME=$tmp/home/state
export XDG_CONFIG_HOME=$tmp/home/config
unset P8_DATA_DIR P8_STORE P8_LOG XDG_PICTURES_DIR
mkdir -p "$HOME"

out=$("$game" --version) || fail "--version exits with $?"
[ "$out" = "pocket-eight $version" ] || fail "--version prints '$out'"

help=$("$game" --help) || fail "--help exits with $?"
user=$XDG_DATA_HOME/PocketEight/PocketEight
for line in "data         $prefix/share/pocket-eight" \
            "store        $user/store.db" \
            "screenshots  $user" \
            "log          $XDG_STATE_HOME/PocketEight/pocket-eight.log (the run before: .1)"; do
  grep -qxF "  $line" <<<"$help" || fail "--help lacks '$line'; it says:"$'\n'"$help"
done

"$game" --offscreen --seconds 2 --screenshot "$tmp/shot.png" >"$tmp/out.txt" 2>"$tmp/err.txt" ||
  fail "the installed game exits with $?: $(cat "$tmp/err.txt")"
[ "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "no PNG screenshot"
[ "$(stat -c %s "$tmp/shot.png")" -gt 20000 ] || fail "the screenshot is nearly empty"
log=$XDG_STATE_HOME/PocketEight/pocket-eight.log
grep -qF "pocket-eight $version, data in $prefix/share/pocket-eight" "$log" ||
  fail "the log at $log does not name the installed data"
if grep -iE "cannot|missing|not found|refused|no such" "$log"; then
  fail "the installed game could not load all of its data (lines above)"
fi

# --data-dir still wins over the data beside the binary.
mkdir -p "$tmp/other/Levels"
"$game" --headless --frames 1 --data-dir "$tmp/other" >/dev/null 2>&1 || true
grep -qF "data in $tmp/other" "$log" || fail "--data-dir does not win over the installed data"

echo "== desktop-file-validate"
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
echo "== appstreamcli validate"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "metainfo"
echo "== appstreamcli validate-tree"
appstreamcli validate-tree --no-net "$prefix" || fail "installed tree"
for px in 48 128 256; do
  [ -f "$prefix/share/icons/hicolor/${px}x${px}/apps/$id.png" ] || fail "no ${px} px icon"
done
echo "installed copy OK: $(du -sh "$prefix" | cut -f1) in $prefix"
