#!/usr/bin/env bash
# The program's own window on a virtual X display, with the real Chromium:
# the program starts without -serve, opens its window on a one-time start
# code, and e2e/window/window.mjs checks what the user and the process list
# see, closes the window as a user does and quits from the page.
#
# As root Chromium starts only with --no-sandbox, so the "chromium" that the
# program finds first on its search path is a launcher of this script's that
# adds that flag (and --test-type, which keeps Chromium from warning of it
# over the page) and a debugging port for the checks, then starts the real
# /usr/bin/chromium with the program's own arguments.
# Usage: scripts/window_test.sh <zarn binary> <screenshot folder>
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <zarn binary> <screenshot folder>" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "$1")
shots=$(mkdir -p "$2" && cd "$2" && pwd)
tmp=$(mktemp -d)
xvfb=""
cleanup() {
  pkill -TERM -f "$tmp/home" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/bin" "$tmp/home"
cdp=$(( 20000 + RANDOM % 20000 ))
cat >"$tmp/bin/chromium" <<LAUNCHER
#!/bin/sh
echo "\$*" >>"$tmp/launched"
exec /usr/bin/chromium --no-sandbox --test-type --remote-debugging-port=$cdp --disable-gpu "\$@"
LAUNCHER
chmod +x "$tmp/bin/chromium"

Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "window test: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(cat "$tmp/display")"
export ZARN_BIN="$bin" ZARN_SHOTS="$shots" ZARN_TMP="$tmp" ZARN_CDP="$cdp"
export ZARN_PATH="$tmp/bin:$PATH" ZARN_HOME="$tmp/home"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
node --test --test-reporter=spec "$root/e2e/window/window.mjs"
