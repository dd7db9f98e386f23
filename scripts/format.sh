#!/usr/bin/env bash
# Lays out the tracked C++ files (.cc, .h) by .clang-format.
# Usage: scripts/format.sh [--check] [path...]
#   path...   only the tracked C++ files at or below these paths (default: all)
#   --check   changes nothing; lists the files whose layout differs, one a line,
#             and exits with status 1 when there is any
# Status 2: a bad command line, or clang-format failed on a file.
# The layout is tuned with clang-format 14 (Debian bookworm's); CLANG_FORMAT
# names another program.
set -euo pipefail

usage() { echo "usage: scripts/format.sh [--check] [path...]" >&2; exit 2; }
check=false
if [ "${1:-}" = --check ]; then
  check=true
  shift
fi
for a in "$@"; do
  case "$a" in -*) usage ;; esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
cf=${CLANG_FORMAT:-clang-format}
command -v "$cf" >/dev/null || { echo "format.sh: no $cf (Debian: apt-get install clang-format)" >&2; exit 2; }
version=$("$cf" --version | grep -oE 'version [0-9]+' | cut -d' ' -f2 || true)
[ "$version" = 14 ] || echo "format.sh: $cf is version ${version:-unknown}; the layout may differ from 14's in places" >&2

# Paths are taken relative to the caller's folder, then listed from the top.
wanted=()
for a in "$@"; do wanted+=("$(realpath -m -- "$a")"); done
[ ${#wanted[@]} -gt 0 ] || wanted=("$root")
files=()
while IFS= read -r -d '' f; do
  case "$f" in *.cc | *.h) files+=("$f") ;; esac
done < <(git -C "$root" ls-files -z -- "${wanted[@]}")
cd "$root"
[ ${#files[@]} -gt 0 ] || { echo "format.sh: no tracked C++ files there" >&2; exit 2; }

if ! $check; then
  "$cf" --style=file -i "${files[@]}" || exit 2
  exit 0
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
for f in "${files[@]}"; do
  if ! "$cf" --style=file "$f" >"$out"; then
    echo "format.sh: clang-format failed on $f" >&2
    exit 2
  fi
  cmp -s "$f" "$out" || { echo "$f"; status=1; }
done
exit "$status"
