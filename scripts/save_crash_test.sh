#!/usr/bin/env bash
# Kills a saving process at random moments, many times, and after each kill
# checks that the data file is whole and readable.
# Usage: save_crash_test.sh <save_torture binary> [rounds]
set -euo pipefail
tool=$1
rounds=${2:-60}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/ZARN DATA"
data="$tmp/ZARN DATA/ZARN Data.zarn"
last=""
for i in $(seq "$rounds"); do
  "$tool" run "$data" >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  # Wait for the first save, then kill at a random moment of the next ones.
  for _ in $(seq 200); do [ -s "$tmp/out" ] && break; sleep 0.01; done
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! now=$("$tool" check "$data" 2>&1); then
    echo "FAIL: round $i: $now" >&2
    ls -la "$tmp/ZARN DATA" >&2
    exit 1
  fi
  last=$now
done
echo "save crash test: $rounds kills, data file whole after each (last: $last)"
