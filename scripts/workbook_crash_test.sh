#!/usr/bin/env bash
# Kills a process that writes workbooks at random moments, many times, each
# kind in turn: saved rations over one name, profile exports under new names,
# numbered copies. After each kill every workbook in the folder must open
# whole: a write cut short leaves the old file or none, never a part under a
# real name. The temporary files that kills leave are made stale after their
# round and must be gone after the next round's writes.
# Usage: workbook_crash_test.sh <workbook_torture binary> [rounds]
set -euo pipefail
tool=$1
rounds=${2:-60}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
store="$tmp/FEED STORE"
mkdir -p "$store"
kinds=(ration profile copy)
checked=0
leftovers=0
stale=()
for i in $(seq "$rounds"); do
  kind=${kinds[$((i % 3))]}
  # Emptied here, not by the redirection: the child may not have opened it yet
  # when the wait below first looks.
  : >"$tmp/out"
  "$tool" run "$store" "$kind" >>"$tmp/out" 2>"$tmp/err" &
  pid=$!
  for _ in $(seq 3000); do [ -s "$tmp/out" ] && break; sleep 0.01; done
  if ! [ -s "$tmp/out" ]; then
    kill -9 "$pid" 2>/dev/null || true
    echo "FAIL: round $i ($kind): no workbook written within 30 s: $(cat "$tmp/err")" >&2
    exit 1
  fi
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! result=$("$tool" check "$store" 2>&1); then
    echo "FAIL: round $i ($kind, killed after $(grep -c '^wrote ' "$tmp/out") writes): $result" >&2
    ls -la "$store" >&2
    exit 1
  fi
  read -r workbooks _ _ <<<"$(tail -n 1 <<<"$result")"
  checked=$((checked + workbooks))
  for f in "${stale[@]}"; do
    if [ -e "$f" ]; then
      echo "FAIL: round $i: a temporary file of an earlier round is still there: $f" >&2
      exit 1
    fi
  done
  mapfile -t stale < <(find "$store" -name '.zarn-*.tmp')
  leftovers=$((leftovers + ${#stale[@]}))
  if [ ${#stale[@]} -gt 0 ]; then touch -d '2 hours ago' "${stale[@]}"; fi
  # The new files of this round are checked; the next round starts without
  # them, so that each check stays short.
  find "$store" \( -name 'PROFILE *.xlsx' -o -name 'copy*.xlsx' \) -delete
done
echo "workbook crash test: $rounds kills, a third each while saving rations, exporting profiles and writing" \
  "copies; $checked workbooks opened whole after them, none damaged; $leftovers kills landed inside a write" \
  "(their temporary files were each removed by the next writes)"
