#!/usr/bin/env bash
# LibreOffice Calc reads saved rations as the program writes them: the cost
# per kg, the totals, the summary and the costing table of two sample rations
# (ration_doc_sample), compared with figures worked out by hand.
# Usage: ration_lo_test.sh <ration_doc_sample binary> <python3>
set -euo pipefail
sample=$1
python=$2
compare=$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lo_compare.py
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$sample" "$tmp"

# Ingredient costs per bag 1000 + 1000 + 250 = 2250; factory overheads 150,
# admin 30, discount 125, market rate 3000. Shares are of the market rate.
cat >"$tmp/ration.json" <<'JSON'
{"E1": "PRZARNSHEET", "B2": "Broiler Starter", "H1": 1000, "H2": 50, "H3": 45, "H4": 45000,
 "A8": 1, "B8": "Maize", "C8": 50, "D8": 500, "H8": 40, "I8": 1000, "I9": 1000, "I10": 250,
 "C58": 100, "D58": 1000, "Q9": "Ca : Av.P 2.0", "R9": 2.25,
 "L39": 2250, "L40": 300, "L41": 3000, "L42": 450,
 "V7": 2250, "W7": 0.75, "V9": 100, "W9": 0.03333333333333333, "V10": 50, "W10": 0.016666666666666666,
 "V11": "", "W11": "", "V20": 150, "W20": 0.05, "V21": 2400, "W21": 0.8,
 "V23": 25, "W23": 0.008333333333333333, "V24": "", "V32": 5, "W32": 0.0016666666666666668,
 "V33": 30, "W33": 0.01, "V34": 2430, "W34": 0.81,
 "T35": "Discount / Commission", "V35": 125, "W35": 0.041666666666666664,
 "T36": "Net Selling Price", "V36": 2875, "W36": 0.9583333333333334,
 "T37": "Net Margin per Bag", "V37": 445, "W37": 0.14833333333333334,
 "F64": "November", "H64": 2300, "I64": 400, "A70": ""}
JSON
"$python" "$compare" --only-listed "$tmp/ration.xlsx" "$tmp/ration.json"

# 50 ingredients at 5 a bag and the 51st, below the form, at 500; no market
# rate, so every share is a division by zero.
cat >"$tmp/overflow.json" <<'JSON'
{"H3": 15, "H4": 15000, "C58": 100, "D58": 1000, "I57": 5,
 "L39": 750, "L40": 300, "L41": "", "L42": -1050,
 "V7": 750, "W7": "#DIV/0!", "V20": 0, "W20": "#DIV/0!", "V21": 750, "W21": "#DIV/0!",
 "V33": 0, "W33": "", "V34": 750, "W34": "#DIV/0!", "V35": "", "W35": "",
 "V36": 0, "W36": "#DIV/0!", "V37": -750, "W37": "#DIV/0!",
 "A70": "ZARN EXE ROWS", "B70": "Rows 51+ of this ration (ZARN shows the first 50 ingredients and 30 nutrients)",
 "A71": 51, "B71": "Ingredient 51", "C71": 50, "D71": 500, "H71": 20, "I71": 500, "A72": ""}
JSON
"$python" "$compare" --only-listed "$tmp/overflow.xlsx" "$tmp/overflow.json"
echo "LibreOffice reads saved rations as written"
