#!/usr/bin/env python3
"""Checks the workbook templates under src/xlsx/templates as the builder and
a spreadsheet program will see them: parts that parse once the placeholders
are filled, worksheet elements in schema order, style indexes that exist,
the number formats and protection of the cells the program fills, the data
validations and the costing table's connectors.

    scripts/templates_test.py [-v]
"""

import json
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "src", "xlsx", "templates")
NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
      "xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"}
MAIN = "{%s}" % NS["m"]

# The element order of a worksheet (CT_Worksheet), from sheetData on.
WORKSHEET_ORDER = [
    "sheetData", "sheetCalcPr", "sheetProtection", "protectedRanges", "scenarios",
    "autoFilter", "sortState", "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
    "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks",
    "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
    "drawing", "legacyDrawing", "legacyDrawingHF", "picture", "oleObjects",
    "controls", "webPublishItems", "tableParts", "extLst"]
HEAD_ORDER = ["sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols"]

BUILT_IN_FORMATS = {0: "General", 1: "0", 2: "0.00", 3: "#,##0", 4: "#,##0.00",
                    9: "0%", 10: "0.00%", 49: "@"}

# A symbol that needs escaping, the way the builder puts it in.
CURRENCY = "R&amp;s"

KGS = '#,##0\\ "Kgs"'
CUR3 = '0.000\\ "R&s"'
CUR0 = '#,##0\\ "R&s"'
MONEY4 = '#,##0.0000\\ "R&s"'
MONEY3 = '#,##0.000\\ "R&s"'
MONEY1 = '#,##0.0\\ "R&s"'


class Template:
    """One template directory, read the way the builder reads it."""

    def __init__(self, folder, last_col, rows):
        self.dir = os.path.join(TEMPLATES, folder)
        self.last_col = last_col
        self.rows = rows
        self.head = self.read("sheet_head.xml")
        self.tail = self.read("sheet_tail.xml")
        self.styles_text = self.read("styles.xml")
        self.cells = json.loads(self.read("cells.json"))
        self.styles = ET.fromstring(
            self.styles_text.replace("@@CURRENCY@@", CURRENCY).encode())
        self.sheet = ET.fromstring(self.worksheet().encode())

    def read(self, name):
        with open(os.path.join(self.dir, name), encoding="utf-8") as f:
            return f.read()

    def has(self, name):
        return os.path.exists(os.path.join(self.dir, name))

    def worksheet(self):
        head = self.head.replace("@@DIMENSION@@", '<dimension ref="A1:B2"/>')
        tail = self.tail.replace("@@PROTECTION@@", '<sheetProtection sheet="1"/>')
        return head + "<sheetData/>" + tail

    def children(self, parent, tag):
        return parent.findall(f"m:{tag}", NS)

    def xf(self, ref):
        xfs = self.children(self.styles.find("m:cellXfs", NS), "xf")
        return xfs[self.cells["styles"].get(ref, 0)]

    def number_format(self, ref):
        fmt_id = int(self.xf(ref).get("numFmtId", "0"))
        for fmt in self.styles.iterfind("m:numFmts/m:numFmt", NS):
            if int(fmt.get("numFmtId")) == fmt_id:
                return fmt.get("formatCode")
        return BUILT_IN_FORMATS[fmt_id]

    def unlocked(self, ref):
        protection = self.xf(ref).find("m:protection", NS)
        return protection is not None and protection.get("locked") == "0"


def col_number(name):
    n = 0
    for ch in name:
        n = n * 26 + ord(ch) - 64
    return n


def split_ref(ref):
    m = re.fullmatch(r"([A-Z]+)([0-9]+)", ref)
    return col_number(m.group(1)), int(m.group(2))


def area(text):
    """The cells of "A1:B2", as a set of (column, row)."""
    first, _, last = text.partition(":")
    (c1, r1), (c2, r2) = split_ref(first), split_ref(last or first)
    return {(c, r) for c in range(c1, c2 + 1) for r in range(r1, r2 + 1)}


def ref(col, row):
    s = ""
    while col:
        col, r = divmod(col - 1, 26)
        s = chr(65 + r) + s
    return f"{s}{row}"


RATION = Template("template", 23, 68)
ANALYSIS = Template("template_an", 13, 41)
BOTH = (("ration", RATION), ("analysis", ANALYSIS))


class PartsTest(unittest.TestCase):
    def test_written_files_match_the_generator(self):
        script = os.path.join(ROOT, "scripts", "make_templates.py")
        run = subprocess.run([sys.executable, script, "--check"],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_placeholders_appear_once_where_their_element_belongs(self):
        for name, t in BOTH:
            with self.subTest(name):
                self.assertEqual(t.head.count("@@DIMENSION@@"), 1)
                self.assertEqual(t.tail.count("@@PROTECTION@@"), 1)
                self.assertTrue(t.tail.lstrip().startswith("@@PROTECTION@@"))
                self.assertNotIn("@@", t.head.replace("@@DIMENSION@@", ""))
                self.assertNotIn("@@", t.tail.replace("@@PROTECTION@@", ""))
                self.assertNotIn("@@", t.styles_text.replace("@@CURRENCY@@", ""))
                self.assertNotIn("<sheetData", t.head)
                self.assertNotIn("sheetData", t.tail)

    def test_xml_declaration_only_in_the_ration_head(self):
        self.assertTrue(RATION.head.startswith("<?xml"))
        self.assertTrue(ANALYSIS.head.startswith("<worksheet"))

    def test_worksheet_elements_in_schema_order(self):
        for name, t in BOTH:
            with self.subTest(name):
                tags = [c.tag.replace(MAIN, "") for c in t.sheet]
                start = tags.index("sheetData")
                self.assertEqual(tags[:start], HEAD_ORDER)
                ranks = [WORKSHEET_ORDER.index(tag) for tag in tags[start:]]
                self.assertEqual(ranks, sorted(ranks), tags)

    def test_currency_sits_inside_quotes_of_format_codes(self):
        for name, t in BOTH:
            with self.subTest(name):
                codes = [f.get("formatCode") for f in t.styles.iterfind("m:numFmts/m:numFmt", NS)]
                with_currency = [c for c in codes if "R&s" in c]
                self.assertTrue(with_currency)
                for code in with_currency:
                    self.assertIn('"R&s"', code)
                self.assertEqual(t.styles_text.count("@@CURRENCY@@"), len(with_currency))

    def test_style_sheet_references_exist_and_counts_match(self):
        for name, t in BOTH:
            with self.subTest(name):
                declared = {int(f.get("numFmtId")) for f in t.styles.iterfind("m:numFmts/m:numFmt", NS)}
                for group in ("numFmts", "fonts", "fills", "borders", "cellStyleXfs",
                              "cellXfs", "cellStyles", "dxfs"):
                    element = t.styles.find(f"m:{group}", NS)
                    self.assertEqual(int(element.get("count")), len(element), group)
                sizes = {k: len(t.styles.find(f"m:{k}s", NS)) for k in ("font", "fill", "border")}
                for i, xf in enumerate(t.styles.iterfind("m:cellXfs/m:xf", NS)):
                    fmt = int(xf.get("numFmtId"))
                    self.assertTrue(fmt in BUILT_IN_FORMATS or fmt in declared, (i, fmt))
                    for k, size in sizes.items():
                        self.assertLess(int(xf.get(f"{k}Id")), size, (i, k))

    def test_theme_has_the_three_schemes(self):
        for name, t in BOTH:
            with self.subTest(name):
                theme = ET.fromstring(t.read("theme1.xml").encode())
                elements = theme.find("a:themeElements", NS)
                for part in ("clrScheme", "fontScheme", "fmtScheme"):
                    self.assertIsNotNone(elements.find(f"a:{part}", NS), part)
                self.assertEqual(len(elements.find("a:clrScheme", NS)), 12)


class CellsTest(unittest.TestCase):
    def test_every_template_row_has_attributes(self):
        for name, t in BOTH:
            with self.subTest(name):
                self.assertEqual(sorted(map(int, t.cells["rows"])), list(range(1, t.rows + 1)))
                for row, attrs in t.cells["rows"].items():
                    self.assertIn(f'spans="1:{t.last_col}"', attrs, row)
                    ET.fromstring(f"<row r=\"{row}\" {attrs}/>")

    def test_styled_cells_lie_in_the_template_and_name_real_styles(self):
        for name, t in BOTH:
            with self.subTest(name):
                count = len(t.styles.find("m:cellXfs", NS))
                for cell, index in t.cells["styles"].items():
                    col, row = split_ref(cell)
                    self.assertTrue(1 <= col <= t.last_col and 1 <= row <= t.rows, cell)
                    self.assertTrue(0 < index < count, cell)

    def test_columns_cover_the_sheet_once(self):
        for name, t in BOTH:
            with self.subTest(name):
                cols = t.sheet.findall("m:cols/m:col", NS)
                covered = [c for col in cols for c in range(int(col.get("min")), int(col.get("max")) + 1)]
                self.assertEqual(covered, list(range(1, t.last_col + 1)))
        hidden = [int(c.get("min")) for c in RATION.sheet.findall("m:cols/m:col", NS) if c.get("hidden") == "1"]
        self.assertEqual(hidden, [5])

    def test_number_formats_of_filled_cells(self):
        cases = [  # template, cells, format code
            (RATION, "H1 H2", KGS), (RATION, "H3", CUR3), (RATION, "H4", CUR0),
            (RATION, "C8 C9 C57", "0.000"), (RATION, "C58", "0.0"),
            (RATION, "D8 D9 D57", "#,##0.000"), (RATION, "D58", "#,##0"),
            (RATION, "F8 F9 F57", '0.000;-0.000;""'), (RATION, "G9", "0.000"),
            (RATION, "I9", "#,##0.0"), (RATION, "M9", "#,##0.00"),
            (RATION, "N9", '0.00;-0.00;""'), (RATION, "O9", "#,##0.00"),
            (RATION, "Q9", "@"), (RATION, "R9", "0.0%"),
            (RATION, "L39 L40 L41 L42", MONEY4),
            (RATION, "V7 V9 V19 V20 V21 V23 V32 V33 V34 V35 V36 V37", MONEY4),
            (RATION, "W7 W9 W20 W35 W36 W37", "0.00%"),
            (RATION, "H64 I64 H68 I68", MONEY4),
            (RATION, "A9 B9 H9 K9 L9 A1 B1 B4", "General"),
            (ANALYSIS, "H1 H2", KGS), (ANALYSIS, "H3", CUR3), (ANALYSIS, "H4", CUR0),
            (ANALYSIS, "C8 C37", "0.000"), (ANALYSIS, "C38", "0.0"),
            (ANALYSIS, "D9", "#,##0.000"), (ANALYSIS, "D38", "#,##0"),
            (ANALYSIS, "I9", "#,##0.0"), (ANALYSIS, "M9", "#,##0.00"),
            (ANALYSIS, "I38 I39 I40 I41", MONEY1),
        ]
        for t, cells, code in cases:
            for cell in cells.split():
                with self.subTest(cell=cell, sheet=t.dir):
                    self.assertEqual(t.number_format(cell), code)

    def test_only_input_cells_are_unlocked(self):
        cases = [  # template, cells, unlocked
            (RATION, "A8 A57 F9 G9 H9 K8 K37 N9 O9 V9 V23 B1 B2 H1 H2 L1", True),
            (RATION, "B9 C9 D9 I9 M9 R9 C58 D58 H3 H4 L39 V7 V20 V21 V34 V36 W9 U9 T8", False),
            (ANALYSIS, "A8 H9 K9 H1", True),
            (ANALYSIS, "B9 C9 D9 I9 M9 C38 D38 I38 H3", False),
        ]
        for t, cells, unlocked in cases:
            for cell in cells.split():
                with self.subTest(cell=cell, sheet=t.dir):
                    self.assertEqual(t.unlocked(cell), unlocked)

    def test_grid_rows_look_like_the_pattern_row(self):
        # Rows beyond the template take row 9's styles, so every data row of
        # a grid must be styled as row 9 is.
        cases = [(RATION, "ABCDEFGHI", 8, 57), (RATION, "KLMNOQR", 8, 37),
                 (ANALYSIS, "ABCDEFGHIKLM", 8, 37)]
        for t, cols, first, last in cases:
            for col in cols:
                pattern = t.cells["styles"].get(f"{col}9")
                self.assertIsNotNone(pattern, col)
                for row in range(first, last + 1):
                    with self.subTest(cell=f"{col}{row}", sheet=t.dir):
                        self.assertEqual(t.cells["styles"].get(f"{col}{row}"), pattern)


class TailTest(unittest.TestCase):
    def test_merges_are_disjoint_and_inside_the_sheet(self):
        for name, t in BOTH:
            with self.subTest(name):
                seen = set()
                for m in t.sheet.iterfind("m:mergeCells/m:mergeCell", NS):
                    cells = area(m.get("ref"))
                    self.assertGreater(len(cells), 1, m.get("ref"))
                    self.assertFalse(cells & seen, m.get("ref"))
                    self.assertTrue(all(c <= t.last_col and r <= t.rows for c, r in cells))
                    seen |= cells

    def test_filled_cells_are_not_hidden_under_merges(self):
        filled = {RATION: "A1 B1 E1 F1 H1 I1 K1 L1 F4 H4 I4 A6 F6 H6 K6 Q6 T6 T7 V7 W7 T8 U9 V9 "
                          "T20 T37 W37 B58 C58 D58 K39 L39 F63 H63 I63 F64 H64 I64",
                  ANALYSIS: "A1 B1 E1 F1 H1 I1 K1 L1 F4 A6 H6 K6 B38 C38 D38 H38 I38 A39 C39 D39 "
                            "A40 C40 D40 H40 I40 A41 I41"}
        for t, cells in filled.items():
            covered = set()
            for m in t.sheet.iterfind("m:mergeCells/m:mergeCell", NS):
                covered |= area(m.get("ref")) - area(m.get("ref").split(":")[0])
            for cell in cells.split():
                with self.subTest(cell=cell, sheet=t.dir):
                    self.assertNotIn(split_ref(cell), covered)

    def test_data_validations(self):
        code, number = "Please Enter a Valid Code", "Only Numbers Allowed"
        cases = {
            RATION: [("A8:A57 K7", "whole", "1", "100", code),
                     ("K8:K37", "whole", "4", "100", code),
                     ("H8:H57", "decimal", "0", "10000000000", number),
                     ("F8:G57 N8:O37", "decimal", "0", None, number)],
            ANALYSIS: [("A8:A37", "whole", "1", "100", code),
                       ("K8:K41", "whole", "4", "100", code),
                       ("H8:H37", "decimal", "0", "10000000000", number),
                       ("F8:G37", "decimal", "0", None, number)],
        }
        for t, expected in cases.items():
            found = t.sheet.findall("m:dataValidations/m:dataValidation", NS)
            self.assertEqual(int(t.sheet.find("m:dataValidations", NS).get("count")), len(found))
            got = [(v.get("sqref"), v.get("type"), v.findtext("m:formula1", None, NS),
                    v.findtext("m:formula2", None, NS), v.get("error")) for v in found]
            self.assertEqual(got, expected, t.dir)
            for v in found:
                self.assertEqual(v.get("showErrorMessage"), "1")
                if v.findtext("m:formula2", None, NS) is None:
                    self.assertEqual(v.get("operator"), "greaterThanOrEqual")

    def test_conditional_formats_name_existing_dxfs_with_unique_priorities(self):
        for name, t in BOTH:
            with self.subTest(name):
                dxfs = len(t.styles.find("m:dxfs", NS))
                rules = t.sheet.findall("m:conditionalFormatting/m:cfRule", NS)
                self.assertTrue(rules)
                self.assertTrue(all(int(r.get("dxfId")) < dxfs for r in rules))
                priorities = [r.get("priority") for r in rules]
                self.assertEqual(len(priorities), len(set(priorities)))
                # Errors are hidden before zeros are drawn faint, and the
                # hiding stops there: an error is never drawn faint.
                hide = [int(r.get("priority")) for r in rules if r.get("type") == "expression"]
                faint = [int(r.get("priority")) for r in rules if r.get("type") == "cellIs"]
                self.assertLess(max(hide), min(faint))
                self.assertTrue(all(r.get("stopIfTrue") == "1" for r in rules
                                    if r.get("type") == "expression"))
                # A relative formula refers to the top left cell of its range.
                for cf in t.sheet.iterfind("m:conditionalFormatting", NS):
                    for rule in cf.iterfind("m:cfRule", NS):
                        if rule.get("type") == "expression":
                            first = cf.get("sqref").split()[0].split(":")[0]
                            self.assertEqual(rule.findtext("m:formula", None, NS),
                                             f"ISERROR({first})")

    def test_print_setup(self):
        for name, t in BOTH:
            with self.subTest(name):
                setup = t.sheet.find("m:pageSetup", NS)
                self.assertEqual(setup.get("paperSize"), "9")
                self.assertEqual(setup.get("fitToWidth"), "1")
                self.assertEqual(t.sheet.find("m:sheetPr/m:pageSetUpPr", NS).get("fitToPage"), "1")
                self.assertEqual(t.sheet.find("m:sheetViews/m:sheetView", NS).get("showGridLines"), "0")


class DrawingTest(unittest.TestCase):
    def test_only_the_ration_has_a_drawing(self):
        drawing = RATION.sheet.find("m:drawing", NS)
        self.assertEqual(drawing.get("{%s}id" % "http://schemas.openxmlformats.org/officeDocument/2006/relationships"), "rId1")
        self.assertIsNone(ANALYSIS.sheet.find("m:drawing", NS))
        self.assertFalse(ANALYSIS.has("drawing1.xml"))

    def test_connectors_join_the_costing_items_to_their_headings(self):
        root = ET.fromstring(RATION.read("drawing1.xml").encode())
        joins = []
        for anchor in root.iterfind("xdr:twoCellAnchor", NS):
            shape = anchor.find("xdr:cxnSp", NS)
            self.assertIsNotNone(shape)
            self.assertEqual(shape.find("xdr:spPr/a:prstGeom", NS).get("prst"), "bentConnector3")
            start, end = anchor.find("xdr:from", NS), anchor.find("xdr:to", NS)
            for point in (start, end):
                self.assertEqual(point.findtext("xdr:col", None, NS), "19")
            self.assertLess(int(start.findtext("xdr:colOff", None, NS)),
                            int(end.findtext("xdr:colOff", None, NS)))
            joins.append((int(start.findtext("xdr:row", None, NS)) + 1,
                          int(end.findtext("xdr:row", None, NS)) + 1))
        expected = [(8, r) for r in range(9, 20)] + [(22, r) for r in range(23, 33)]
        self.assertEqual(joins, expected)
        ids = [e.get("id") for e in root.iterfind(".//xdr:cNvPr", NS)]
        self.assertEqual(len(ids), len(set(ids)))


if __name__ == "__main__":
    unittest.main()
