#!/usr/bin/env bash
# zarn-xlsx end to end: a workbook written from JSON, then its sheets and
# cells read back; errors go to standard error with status 1.
# Usage: xlsxtool_test.sh <zarn-xlsx binary>
set -euo pipefail
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tool" write "$tmp/a.xlsx" <<'JSON'
[{"name": "Prices", "cells": {"B2": 1.5, "A1": "Maize\twith tab", "C1": 42, "A3": "two\nlines"}, "widths": {"1": 10}},
 {"name": "Empty"}]
JSON
diff <("$tool" sheets "$tmp/a.xlsx") <(printf 'Prices\nEmpty\n')
diff <("$tool" cells "$tmp/a.xlsx" Prices) <(printf 'A1\ttext\tMaize\\twith tab\nC1\tnumber\t42\nB2\tnumber\t1.5\nA3\ttext\ttwo\\nlines\n')
diff <("$tool" names "$tmp/a.xlsx") /dev/null
# A fixture of LibreOffice's matches its expectation file, which is in this format.
data=$(cd "$(dirname "$0")/../testdata/lo" && pwd)
diff <("$tool" cells "$data/book.xlsx" "Text & Co") "$data/book.1.cells"
diff <("$tool" names "$data/book.xlsx") "$data/book.names"
# Failures: an existing file is not written over; a missing sheet; bad input.
for args in "write $tmp/a.xlsx" "cells $tmp/a.xlsx Nowhere" "sheets $tmp/none.xlsx" "write $tmp/b.xlsx"; do
  if "$tool" $args <<<'{"not": "a list"}' >"$tmp/out" 2>"$tmp/err"; then
    echo "FAIL: zarn-xlsx $args succeeded" >&2
    exit 1
  fi
  grep -q '^zarn-xlsx: ' "$tmp/err" || { echo "FAIL: zarn-xlsx $args: no message: $(cat "$tmp/err")" >&2; exit 1; }
done
[ ! -e "$tmp/b.xlsx" ]
echo "zarn-xlsx: write, sheets, cells, names and their failures as expected"
