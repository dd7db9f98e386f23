#!/usr/bin/env bash
# Browser tests of the screens against the real program. Every test file under
# e2e/browser gets a program of its own, started in serve mode on a fresh data
# folder, so that no file sees what another left behind; the tests drive
# Chromium through playwright-core and save a screenshot of each test's last
# state. The program is stopped and the temporary folder removed on every way
# out.
# Usage: scripts/e2e.sh <zarn binary> <screenshot folder> [test file...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 <zarn binary> <screenshot folder> [test file...]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "$1")
shots=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
[ -x "$bin" ] || { echo "e2e: $bin is not a program" >&2; exit 2; }
[ -d "$root/e2e/node_modules/playwright-core" ] ||
  { echo "e2e: playwright-core is missing: npm ci --prefix e2e" >&2; exit 2; }

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=("$root"/e2e/browser/*.test.mjs)
fi

tmp=$(mktemp -d)
pid=""
runner=""
cleanup() {
  if [ -n "$runner" ]; then
    kill -TERM "$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
  fi
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A leak or any other sanitizer report ends the program with a failure status,
# which fails the file.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# start <dir>: starts the program on a data file in dir; sets pid and addr.
# The program's home folder is dir/home, with a Desktop, so that what it puts
# in the user's folders (the desktop shortcut, its cache) stays in dir.
start() {
  local dir=$1
  mkdir -p "$dir/home/Desktop"
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache" \
    "$bin" -serve 127.0.0.1:0 -data "$dir/ZARN DATA/ZARN Data.zarn" >"$dir/out" 2>"$dir/err" &
  pid=$!
  addr=""
  for _ in $(seq 600); do
    addr=$(head -n1 "$dir/out" 2>/dev/null || true)
    [ -n "$addr" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "e2e: the program printed no address" >&2
  cat "$dir/err" >&2
  kill -KILL "$pid" 2>/dev/null || true
  pid=""
  return 1
}

# stop <dir>: asks the program to quit, or, when it refuses (it does while a
# user is logged in) or does not answer, sends SIGTERM, which shuts it down the
# same way; waits for its end and fails when it ended with a failure status.
stop() {
  local dir=$1 status
  if kill -0 "$pid" 2>/dev/null; then
    ZARN_URL=$addr node -e '
      const u = new URL(process.env.ZARN_URL);
      fetch(u.origin + "/api/quit", { method: "POST", headers: { "X-ZARN-Token": u.searchParams.get("t") } })
        .then((r) => r.json()).then((e) => process.exit(e.ok === true ? 0 : 1), () => process.exit(1));' ||
      kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && { echo "e2e: the program did not end after quit" >&2; kill -KILL "$pid"; }
  fi
  set +e
  wait "$pid"
  status=$?
  set -e
  pid=""
  if [ "$status" -ne 0 ]; then
    echo "e2e: the program ended with status $status" >&2
    cat "$dir/err" >&2
    return 1
  fi
}

failed=()
n=0
for f in "${files[@]}"; do
  n=$((n + 1))
  name=$(basename "$f" .test.mjs)
  dir="$tmp/$n-$name"
  mkdir -p "$dir"
  echo "== $name"
  ok=1
  if start "$dir"; then
    # TMPDIR keeps the browser's profile inside the folder that is removed at
    # the end; the time limit only stops a file that hangs. The runner goes to
    # the background so that an interrupt of this script is handled at once.
    TMPDIR=$dir ZARN_URL=$addr ZARN_SHOTS=$shots ZARN_HOME=$dir/home \
      timeout -k 30 20m node --test --test-reporter=spec "$f" &
    runner=$!
    wait "$runner" || ok=0
    runner=""
    stop "$dir" || ok=0
  else
    ok=0
  fi
  if [ "$ok" -eq 0 ]; then
    failed+=("$name")
    log="$dir/ZARN DATA/ZARN.log"
    [ -f "$log" ] && { echo "-- ZARN.log of $name:"; tail -n 40 "$log"; } >&2
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "e2e: failed: ${failed[*]}" >&2
  exit 1
fi
echo "e2e: ${#files[@]} test files passed"
