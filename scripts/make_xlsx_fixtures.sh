#!/usr/bin/env bash
# Makes the workbook fixtures of src/xlsx/testdata (committed, so that the
# tests need no LibreOffice):
#
#   lo/*.xlsx      LibreOffice Calc's conversion of lo/*.fods, the sources
#                  written as flat ODS XML. Formulas are recalculated on load,
#                  so every cached result is LibreOffice's own.
#   hand/inline.xlsx  a tiny package written here with Python's zipfile, for
#                  what LibreOffice never writes (inline strings and the like).
#
# Beside each workbook, written by hand and not by this script: NAME.sheets
# (the output of `zarn-xlsx sheets`), NAME.names (`zarn-xlsx names`) and
# NAME.N.cells (`zarn-xlsx cells NAME.xlsx SHEET` for the Nth sheet).
#
# Usage: scripts/make_xlsx_fixtures.sh   (needs soffice and python3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=$root/src/xlsx/testdata

# A profile of our own: no sharing with a running office, and "recalculate
# on load" for ODF files set to always (0).
profile=$(mktemp -d /tmp/lo-fixtures.XXXXXX)
trap 'rm -rf "$profile"' EXIT
mkdir -p "$profile/user"
cat >"$profile/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
XCU

for src in "$data"/lo/*.fods; do
  soffice -env:UserInstallation="file://$profile" --headless --convert-to xlsx --outdir "$data/lo" "$src" >/dev/null
  test -s "${src%.fods}.xlsx"
  echo "wrote ${src%.fods}.xlsx"
done

# Inline strings: a cell's text held in the cell (<is>), plain or in runs, with
# blanks kept; next to a shared string, cells whose type is inlineStr, str
# or e but that hold no value, and numbers written with all 17 digits (LibreOffice
# writes 15).
mkdir -p "$data/hand"
python3 - "$data/hand/inline.xlsx" <<'PY'
import sys, zipfile

MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
OFFICE = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
parts = {
    '[Content_Types].xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '</Types>',
    '_rels/.rels':
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PKG}">'
        f'<Relationship Id="rId1" Type="{OFFICE}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    'xl/workbook.xml':
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook {MAIN} {REL}>'
        '<sheets><sheet name="Inline" sheetId="1" r:id="rId1"/></sheets></workbook>',
    'xl/_rels/workbook.xml.rels':
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PKG}">'
        f'<Relationship Id="rId1" Type="{OFFICE}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{OFFICE}/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
    'xl/sharedStrings.xml':
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst {MAIN} count="1" uniqueCount="1">'
        '<si><t>shared</t></si></sst>',
    'xl/worksheets/sheet1.xml':
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet {MAIN}><sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>Maize</t></is></c>'
        '<c r="B1" t="inlineStr"><is><t xml:space="preserve">  two blanks each side  </t></is></c></row>'
        '<row r="2"><c r="A2" t="inlineStr"><is><r><rPr><b/></rPr><t>Soy</t></r>'
        '<r><t xml:space="preserve"> meal</t></r></is></c>'
        '<c r="B2" t="inlineStr"><is><t>Fish &amp; bone &lt;meal&gt; "x"\nä » ₹ 🐄</t></is></c></row>'
        '<row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3"><v>2.5</v></c>'
        '<c r="C3" t="inlineStr"><is><t>00123</t></is></c><c r="D3" t="inlineStr"/>'
        '<c r="E3" t="str"><f>A1</f></c><c r="F3" t="e"/></row>'
        '<row r="4"><c r="A4" t="n"><v>0.30000000000000004</v></c><c r="B4"><v>1.0000000000000002</v></c>'
        '<c r="C4"><v>-2.2250738585072014E-308</v></c><c r="D4"><v>9007199254740991</v></c></row>'
        '</sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, text.encode('utf-8'))
print('wrote', sys.argv[1])
PY
