#!/usr/bin/env bash
# Starts the Windows program under wine in serve mode on a temporary data
# folder and checks it from Linux: the address line, 403 without the token,
# ping with it, the index page, and quit, after which the process must end by
# itself. Prints the time from start to the first answered ping.
# Usage: wine_smoke.sh <zarn.exe>
set -euo pipefail
exe=$(realpath "$1")
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
tmp=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  WINEPREFIX="$tmp/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$tmp/err" >&2 2>/dev/null || true; exit 1; }

export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$tmp/mill/ZARN DATA"
# The prefix is made first so that its set-up time does not count as start-up.
"$wine" cmd /c exit >/dev/null 2>&1 || true
data="Z:$(echo "$tmp/mill/ZARN DATA/ZARN Data.zarn" | tr / '\\')"

t0=$(date +%s.%N)
"$wine" "$exe" -serve 127.0.0.1:0 -data "$data" >"$tmp/out" 2>"$tmp/err" &
pid=$!
addr=""
for _ in $(seq 300); do
  addr=$(head -n1 "$tmp/out" 2>/dev/null | tr -d '\r' || true)
  [ -n "$addr" ] && break
  kill -0 "$pid" 2>/dev/null || fail "zarn.exe ended early"
  sleep 0.1
done
[[ "$addr" =~ ^http://127\.0\.0\.1:([0-9]+)/\?t=([0-9a-f]{32})$ ]] || fail "address line: '$addr'"
port=${BASH_REMATCH[1]}; token=${BASH_REMATCH[2]}
base="http://127.0.0.1:$port"

body=""
for _ in $(seq 100); do
  body=$(curl -s -X POST -H "X-ZARN-Token: $token" "$base/api/ping" || true)
  [ -n "$body" ] && break
  sleep 0.1
done
t1=$(date +%s.%N)
[[ "$body" == '{"ok":true,"data":{"dataVersion":0}}' ]] || fail "ping: $body"
code=$(curl -s -o /dev/null -w '%{http_code}' -X POST "$base/api/ping")
[ "$code" = 403 ] || fail "ping without token answered $code"
curl -s "$base/" | grep -q '<title>ZARN</title>' || fail "index page"
[ -f "$tmp/mill/ZARN DATA/ZARN.log" ] || fail "no log beside the data file"

body=$(curl -s -X POST -H "X-ZARN-Token: $token" "$base/api/quit")
[[ "$body" == '{"ok":true,"data":null}' ]] || fail "quit: $body"
for _ in $(seq 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "zarn.exe did not end after quit"
set +e; wait "$pid"; status=$?; set -e
pid=""
[ "$status" = 0 ] || fail "exit status $status"

awk -v a="$t0" -v b="$t1" 'BEGIN { printf "wine: start to first ping %.2f s\n", b - a }'
echo "wine smoke: ok"
