#!/usr/bin/env bash
# scripts/web-libs run while another run holds its cache: the second waits for the first to end,
# then finds the libraries the first built and leaves the first's files alone.
#   tests/web/libs_lock_test.sh SCRIPTS_DIR
set -euo pipefail
libs="$1/web-libs"
root="$(mktemp -d)"
trap 'kill "${second:-}" 2>/dev/null || true; rm -rf "$root"' EXIT
export P8_WEB_LIBS_CACHE="$root"
fail() { echo "libs lock test FAILED: $*"; exit 1; }

prefix="$(bash "$libs" --prefix)"
case "$prefix" in "$root"/web-libs/*) ;; *) fail "--prefix gave '$prefix', not a folder under $root" ;; esac

# The first run, mid-build, is this script: it holds the lock and has half a prefix and a work
# folder.
mkdir -p "$prefix/lib" "$root/web-libs/work-first"
touch "$prefix/lib/libhalf.a" "$root/web-libs/work-first/in-use"
exec 8>"$root/web-libs/.lock"
flock -n 8 || fail "could not take the cache's lock"

bash "$libs" 8>&- >"$root/out" 2>"$root/err" &
second=$!
for _ in $(seq 1800); do  # the key takes apt and emcc some seconds
  grep -q waiting "$root/err" && break
  kill -0 "$second" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$second" 2>/dev/null || fail "the second run did not wait: $(cat "$root/err")"
grep -q waiting "$root/err" || fail "the second run does not say it waits: $(cat "$root/err")"
sleep 1
[ -f "$prefix/lib/libhalf.a" ] && [ -f "$root/web-libs/work-first/in-use" ] ||
  fail "the second run removed the first one's files while it waited"

# The first run finishes; the second finds its libraries.
touch "$prefix/.complete"
exec 8>&-
wait "$second" || fail "the second run failed after the first had finished: $(cat "$root/err")"
second=
[ "$(cat "$root/out")" = "$prefix" ] || fail "the second run printed '$(cat "$root/out")', not $prefix"
[ -f "$prefix/lib/libhalf.a" ] || fail "the second run rebuilt a finished cache"
echo "libs lock test: passed"
