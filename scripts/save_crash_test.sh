#!/usr/bin/env bash
# Kills a saving process at random moments, many times. After each kill the
# data file is opened as the program does at start; it must be whole and hold
# the last save that returned, or a later one. Every third round the data file
# is deleted before the check, and the start must then take the newest whole
# version left beside it. Temporary files of killed saves must not pile up:
# each is made stale after its round and must be gone after the next.
# Usage: save_crash_test.sh <save_torture binary> [rounds]
set -euo pipefail
tool=$1
rounds=${2:-60}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/ZARN DATA"
data="$tmp/ZARN DATA/ZARN Data.zarn"
last=0
drops=0
leftovers=0
stale=()
for i in $(seq "$rounds"); do
  # Emptied here, not by the redirection: the child may not have opened it yet
  # when the wait below first looks, and the last round's lines would count.
  : >"$tmp/out"
  "$tool" run "$data" >>"$tmp/out" 2>"$tmp/err" &
  pid=$!
  # Wait for the first save, then kill at a random moment of the next ones.
  for _ in $(seq 3000); do [ -s "$tmp/out" ] && break; sleep 0.01; done
  if ! [ -s "$tmp/out" ]; then
    kill -9 "$pid" 2>/dev/null || true
    echo "FAIL: round $i: no save within 30 s: $(cat "$tmp/err")" >&2
    exit 1
  fi
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  saved=$(grep '^saved ' "$tmp/out" | tail -n 1 | cut -d' ' -f2 || true)
  mode=()
  if (( i % 3 == 0 )); then
    mode=(drop)
    drops=$((drops + 1))
  fi
  if ! now=$("$tool" check "$data" "$saved" "${mode[@]}" 2>&1); then
    echo "FAIL: round $i (last save returned: round $saved${mode:+, data file deleted}): $now" >&2
    ls -la "$tmp/ZARN DATA" >&2
    exit 1
  fi
  last=$now
  # The temporary files of the rounds before were stale during this round's
  # saves, which must have removed them.
  for f in "${stale[@]}"; do
    if [ -e "$f" ]; then
      echo "FAIL: round $i: a temporary file of an earlier round is still there: $f" >&2
      exit 1
    fi
  done
  # A temporary file the kill left is made a few minutes old, as if it came
  # from an earlier session.
  mapfile -t stale < <(find "$tmp/ZARN DATA" -name '*.tmp')
  leftovers=$((leftovers + ${#stale[@]}))
  if [ ${#stale[@]} -gt 0 ]; then touch -d '3 minutes ago' "${stale[@]}"; fi
done
echo "save crash test: $rounds kills ($drops with the data file deleted), the newest whole save taken after each" \
  "(last: round $last); $leftovers temporary files left by kills, each removed by the next saves"
