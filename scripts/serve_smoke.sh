#!/usr/bin/env bash
# Starts the real program in serve mode on a temporary data folder and checks
# it from outside: the printed address, the token, the index page, quit, the
# interrupt, a busy port, and the exit status of a bad flag; then in window
# mode, with a stand-in browser, the single instance and its window asked for
# again by a second start.
# Usage: serve_smoke.sh <zarn binary>
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}" $(cat "$tmp/standins" 2>/dev/null); do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# start <name> <args...>: starts the program; sets addr and pid.
start() {
  local name=$1; shift
  "$bin" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    addr=$(head -n1 "$tmp/$name.out" 2>/dev/null || true)
    [ -n "$addr" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "$name ended early: $(cat "$tmp/$name.err")"
    sleep 0.1
  done
  fail "$name printed no address"
}

# waitgone <pid>: the process ends by itself within 10 seconds; sets status.
waitgone() {
  for _ in $(seq 100); do
    if ! kill -0 "$1" 2>/dev/null; then
      set +e; wait "$1"; status=$?; set -e
      return 0
    fi
    sleep 0.1
  done
  fail "process $1 did not end"
}

data="$tmp/mill/ZARN DATA/ZARN Data.zarn"
start one -serve 127.0.0.1:0 -data "$data" -psn_0_4711
[[ "$addr" =~ ^http://127\.0\.0\.1:([0-9]+)/\?t=([0-9a-f]{32})$ ]] || fail "address line: $addr"
port=${BASH_REMATCH[1]}; token=${BASH_REMATCH[2]}
base="http://127.0.0.1:$port"

code=$(curl -s -o /dev/null -w '%{http_code}' -X POST "$base/api/ping")
[ "$code" = 403 ] || fail "ping without token answered $code"
body=$(curl -s -X POST -H "X-ZARN-Token: $token" "$base/api/ping")
[[ "$body" == '{"ok":true,"data":{"dataVersion":0}}' ]] || fail "ping: $body"
curl -s "$base/" | grep -q '<title>ZARN</title>' || fail "index page"
[ -f "$tmp/mill/ZARN DATA/ZARN.log" ] || fail "no log beside the data file"

# Serve mode skips the single-instance check: a second copy on the same data runs.
pid1=$pid
start two -serve 127.0.0.1:0 -data "$data"
pid2=$pid

# The same port twice: the second copy says so and ends with status 1.
set +e
"$bin" -serve "127.0.0.1:$port" -data "$data" >"$tmp/busy.out" 2>"$tmp/busy.err"
status=$?
set -e
[ "$status" = 1 ] || fail "busy port: status $status"
grep -q "ZARN could not start" "$tmp/busy.err" || fail "busy port message: $(cat "$tmp/busy.err")"

# Quit ends the first copy by itself.
body=$(curl -s -X POST -H "X-ZARN-Token: $token" "$base/api/quit")
[[ "$body" == '{"ok":true,"data":null}' ]] || fail "quit: $body"
waitgone "$pid1"; [ "$status" = 0 ] || fail "quit: exit status $status"

# An interrupt ends the second copy cleanly.
kill -INT "$pid2"
waitgone "$pid2"; [ "$status" = 0 ] || fail "interrupt: exit status $status"

# A bad flag: usage on stderr, status 2.
set +e
"$bin" -nosuchflag >/dev/null 2>"$tmp/flag.err"
status=$?
set -e
[ "$status" = 2 ] || fail "bad flag: status $status"
grep -q "flag provided but not defined: -nosuchflag" "$tmp/flag.err" || fail "bad flag message"
grep -q "Usage of zarn:" "$tmp/flag.err" || fail "bad flag usage"

# Window mode (no -serve) claims the data file: a second start on the same
# file ends at once with status 0 and asks the running program to open its
# window again. The lock lives in the user's runtime folder, where a start on
# the same file spelt in other letter case finds it too.
mkdir -p -m 700 "$tmp/run"
mkdir -p "$tmp/MILL/ZARN DATA" "$tmp/bin"
export XDG_RUNTIME_DIR="$tmp/run"
# Window mode finds this stand-in first on its search path: it records that a
# window was asked for and stays, as a window would, without pinging.
cat >"$tmp/bin/chromium" <<STANDIN
#!/bin/sh
echo "\$*" >>"$tmp/windows"
echo \$\$ >>"$tmp/standins"
exec sleep 300
STANDIN
chmod +x "$tmp/bin/chromium"
export PATH="$tmp/bin:$PATH"

# windows <n>: waits until n windows were asked for.
windows() {
  for _ in $(seq 300); do
    [ "$(wc -l <"$tmp/windows" 2>/dev/null || echo 0)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 windows were not asked for: $(cat "$tmp/windows" 2>/dev/null)"
}

# A second start on the same data file (here in other letter case) ends at
# once and asks the running program for its window again.
"$bin" -data "$data" >"$tmp/win.out" 2>"$tmp/win.err" &
pidw=$!
pids+=("$pidw")
windows 1
grep -q -- "--app=http://127.0.0.1:[0-9]*/?c=[0-9a-f]\{32\} " "$tmp/windows" || fail "window address: $(cat "$tmp/windows")"
[ ! -s "$tmp/win.out" ] || fail "window mode printed: $(cat "$tmp/win.out")"
set +e
timeout 10 "$bin" -data "$(echo "$data" | sed 's/mill/MILL/')" >"$tmp/win2.out" 2>&1
status=$?
set -e
[ "$status" = 0 ] || fail "second window-mode start: status $status"
grep -q "start: ZARN is already open on " "$tmp/MILL/ZARN DATA/ZARN.log" || fail "second start not logged"
windows 2
kill -0 "$pidw" 2>/dev/null || fail "the first program ended"
kill -TERM "$pidw"
waitgone "$pidw"; [ "$status" = 0 ] || fail "terminate: exit status $status"

# Without a runtime folder the lock lies beside the data file.
unset XDG_RUNTIME_DIR
"$bin" -data "$data" >"$tmp/win3.out" 2>"$tmp/win3.err" &
pidw=$!
pids+=("$pidw")
windows 3
set +e
timeout 10 "$bin" -data "$data" >"$tmp/win4.out" 2>&1
status=$?
set -e
[ "$status" = 0 ] || fail "second start without a runtime folder: status $status"
windows 4
kill -TERM "$pidw"
waitgone "$pidw"; [ "$status" = 0 ] || fail "terminate: exit status $status"

echo "serve smoke: ok"
