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

# Form workbooks built from the carried templates, as saved rations and
# analyses are: labels, values, error values, a row below the form, and
# non-ASCII currency; LibreOffice must read every value where it was put and
# nothing else (formatted empty cells stay empty).
cat >"$tmp/ration.json" <<'JSON'
{"A1": "Plant", "B1": "Main Mill", "E1": "PRZARNSHEET", "F1": "P2R7", "H1": 1000, "I1": "Batch Weight",
 "A2": "Formula", "B2": "Broiler Starter 22%", "H2": 50, "H3": {"error": "#DIV/0!"}, "H4": {"error": "#DIV/0!"},
 "F3": "»", "F4": "Broiler»Summer»15-12-2026 03-04-05 PM»P2R7", "L1": "Broiler", "L2": "December",
 "A6": "Ration Ingredients", "T6": "Costing Table", "B7": " Name", "T7": "  Material Cost",
 "A8": 1, "B8": "Maize", "C8": 23.075, "D8": 230.75, "F8": 0, "G8": 40, "H8": 35.165, "I8": 405.7286875,
 "K8": 4, "L8": "ME (kcal/kg)", "M8": 2950.123, "N8": 2900, "Q8": "Ca : Av.P 2.0", "R8": 0.7871,
 "U9": "Salary & Wages", "V9": 12.5, "W9": {"error": "#DIV/0!"}, "P38": 0, "L39": 4617.28, "L42": -4967.78,
 "F64": "Price List 1", "H64": 4600.0001, "I64": 17.2799,
 "A70": "ZARN EXE ROWS", "K70": "0123456789abcdef", "A72": 52, "B72": "Overflow ingredient", "C72": 1.25}
JSON
"$tool" form ration "$tmp/ration.xlsx" "₹" <"$tmp/ration.json"
cat >"$tmp/analysis.json" <<'JSON'
{"A1": "Plant", "E1": "ANZARNSHEET", "B2": "Layer Mash", "H1": 0, "H3": 92.345, "A8": 7, "B8": "Wheat",
 "C8": 9.962, "G8": 3, "I8": {"error": "#DIV/0!"}, "K37": 33, "M37": 1707.77, "D40": "Satisf         4.85 ",
 "A44": "ZARN EXE ROWS", "A45": 31, "M45": 0}
JSON
"$tool" form analysis "$tmp/analysis.xlsx" <"$tmp/analysis.json"
for form in ration analysis; do
  # LibreOffice shows an error value as its text.
  "$python" -c 'import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps({k: v["error"] if isinstance(v, dict) else v for k, v in d.items()}))' \
    "$tmp/$form.json" >"$tmp/$form.expected.json"
  "$python" "$compare" "$tmp/$form.xlsx" "$tmp/$form.expected.json"
done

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
