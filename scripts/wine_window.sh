#!/usr/bin/env bash
# The program's window under wine, which has no Microsoft Edge. First without
# Edge: the program says what it needs and ends. Then with a stand-in of ours
# at Edge's place (app/tools/edge_standin.cc), which records its command line,
# trades the start code, pings and ends as a closed window does: the command
# line carries a one-time code and never the token, the code works once, a
# second start on the same data file ends at once, and the program ends by
# itself once the pings stop. Prints the time from start to the first ping
# and from the last ping to the program's end.
# Usage: wine_window.sh <zarn.exe> <edge_standin.exe>
set -euo pipefail
exe=$(realpath "$1")
standin=$(realpath "$2")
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
fail() {
  echo "FAIL: $*" >&2
  cat "$tmp/err" "$record" "$log" >&2 2>/dev/null || true
  exit 1
}

export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$tmp/home"
mkdir -p "$tmp/home" "$tmp/mill/ZARN DATA"
"$wine" cmd /c exit >/dev/null 2>&1 || true
data="Z:$(echo "$tmp/mill/ZARN DATA/ZARN Data.zarn" | tr / '\\')"
log="$tmp/mill/ZARN DATA/ZARN.log"
edge="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/Edge/Application"
record="$edge/edge_standin.txt"

# Without Edge: the message (its box returns at once without a display) and
# the program's end.
set +e
timeout 120 "$wine" "$exe" -data "$data" >"$tmp/out" 2>"$tmp/err"
status=$?
set -e
[ "$status" = 0 ] || fail "without Edge: status $status"
grep -q "window: Microsoft Edge was not found" "$log" || fail "without Edge: nothing logged"

mkdir -p "$edge"
cp "$standin" "$edge/msedge.exe"
t0=$(date +%s.%N)
STANDIN_PINGS=8 "$wine" "$exe" -data "$data" >"$tmp/out" 2>"$tmp/err" &
pid=$!
for _ in $(seq 600); do
  grep -q "^ping 200" "$record" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "zarn.exe ended before the window's first ping"
  sleep 0.1
done
t1=$(date +%s.%N)
grep -q "^ping 200" "$record" || fail "no ping from the window"

# A second start on the same data file, spelt in other letter case, ends at
# once and logs why.
set +e
timeout 60 "$wine" "$exe" -data "$(echo "$data" | tr '[:lower:]' '[:upper:]')" >"$tmp/out2" 2>&1
status=$?
set -e
[ "$status" = 0 ] || fail "second start on the same data file: status $status"
grep -q "start: ZARN is already open on " "$log" || fail "second start not logged"

for _ in $(seq 600); do
  grep -q "^closed" "$record" && break
  sleep 0.1
done
grep -q "^closed" "$record" || fail "the stand-in did not finish"
t2=$(date +%s.%N)
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "zarn.exe did not end after the window's pings stopped"
t3=$(date +%s.%N)
set +e; wait "$pid"; status=$?; set -e
pid=""
[ "$status" = 0 ] || fail "exit status $status"

args=$(grep "^args " "$record")
[[ "$args" =~ --app=http://127\.0\.0\.1:[0-9]+/\?c=[0-9a-f]{32}( |$) ]] || fail "window address: $args"
[[ "$args" != *"t="* ]] || fail "a token on the command line: $args"
for want in '--user-data-dir=C:\users\' '\ZARN\EdgeApp' --start-maximized --no-first-run; do
  [[ "$args" == *"$want"* ]] || fail "the command line lacks $want: $args"
done
grep -q "^page 200 ZARN" "$record" || fail "the page was not served"
grep -q "^trade 200" "$record" || fail "the start code was not taken"
grep -q "^token in command line no" "$record" || fail "the token is on the command line"
grep -q "^second trade 403" "$record" || fail "the start code worked twice"
[ "$(grep -c "^ping 200" "$record")" = 8 ] || fail "pings refused"
[ ! -s "$tmp/out" ] || fail "window mode printed: $(cat "$tmp/out")"

awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" \
  'BEGIN { printf "wine window: start to first ping %.2f s; last ping to end %.1f s\n", b - a, d - c }'
echo "wine window: ok"
