#!/usr/bin/env bash
# LibreOffice Calc reads what zarn-xlsx writes: plain workbooks written from
# JSON, each sheet converted to CSV by LibreOffice and compared with the
# values written (scripts/lo_compare.py, which takes the same JSON).
# Usage: lo_reads_test.sh <zarn-xlsx binary> <python3>
set -euo pipefail
tool=$1
python=$2
compare=$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lo_compare.py
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Numbers at the edges of what a double holds, some needing all 17 digits;
# texts that CSV must quote, blanks, line breaks, non-ASCII and texts that
# look like numbers or formulas; an empty sheet; cells far apart.
cat >"$tmp/values.json" <<'JSON'
[{"name": "Numbers", "cells": {
   "A1": 0.1, "B1": 1e-300, "C1": -2.5e17, "D1": 0.30000000000000004, "E1": 1.0000000000000002,
   "A2": 12345678901234567, "B2": 9007199254740991, "C2": -0.000123456789012345, "D2": 5e-324,
   "E2": 1.7976931348623157e308, "A3": 0, "B3": -7, "C3": 123456.789, "D3": 2.220446049250313e-16}},
 {"name": "Texts & »Zeichen«", "cells": {
   "A1": "Maize, yellow", "B1": "said \"no\"", "C1": "two\nlines", "D1": "  leading blanks",
   "A2": "ä » ₹ 🐄", "B2": "00123", "C2": "=1+1", "D2": "tab\there", "E2": "'quoted'"}},
 {"name": "Empty"},
 {"name": "Far", "cells": {"A1": "corner", "AMJ1": 1, "A5000": 2, "Z200": "middle"}}]
JSON
"$tool" write "$tmp/values.xlsx" <"$tmp/values.json"
"$python" "$compare" "$tmp/values.xlsx" "$tmp/values.json"

# One sheet chosen by number, with the cells as a plain object.
cat >"$tmp/second.json" <<'JSON'
{"B2": "second sheet", "C3": 2.5}
JSON
"$tool" write "$tmp/two.xlsx" <<'JSON'
[{"name": "First", "cells": {"A1": "first sheet"}}, {"name": "Second", "cells": {"B2": "second sheet", "C3": 2.5}}]
JSON
"$python" "$compare" --sheet 2 "$tmp/two.xlsx" "$tmp/second.json"

# Formatted cells: LibreOffice's own fixture shows Numbers!B10 as "1.50"
# (two decimals) and B15 as a date; --shown reads the former leniently. A
# date is shown as a date even when the CSV holds values.
book=$(cd "$(dirname "$0")/../testdata/lo" && pwd)/book.xlsx
echo '{"B10": 1.5, "B4": 3.141592653589793, "B15": "2024-02-29", "A10": "two places"}' >"$tmp/shown.json"
"$python" "$compare" --shown --only-listed --sheet 2 "$book" "$tmp/shown.json"
echo '{"B10": 1.5, "B15": "2024-02-29"}' >"$tmp/raw.json"
"$python" "$compare" --only-listed --sheet 2 "$book" "$tmp/raw.json"

# The comparison fails on a wrong value, a wrong place and a missing cell.
for wrong in '{"B2": "second sheet", "C3": 2.50000001}' '{"B3": "second sheet", "C3": 2.5}' '{"B2": "second sheet"}'; do
  echo "$wrong" >"$tmp/wrong.json"
  status=0
  "$python" "$compare" --sheet 2 "$tmp/two.xlsx" "$tmp/wrong.json" 2>"$tmp/err" || status=$?
  if [ "$status" != 1 ]; then
    echo "FAIL: lo_compare accepted $wrong (status $status): $(cat "$tmp/err")" >&2
    exit 1
  fi
done
echo "LibreOffice reads the values zarn-xlsx writes"
