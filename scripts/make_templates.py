#!/usr/bin/env python3
"""Writes the two workbook templates of ZARN: the saved ration ("Formula")
and the saved analysis ("Analysis").

    scripts/make_templates.py           write src/xlsx/templates/template/
                                        and src/xlsx/templates/template_an/
    scripts/make_templates.py --check   write nothing; exit 1 when a written
                                        file differs from what this script gives

Each directory holds the parts the workbook builder copies into a one-sheet
package: styles.xml, theme1.xml, drawing1.xml (ration only), the worksheet
around its cell data (sheet_head.xml, sheet_tail.xml) and cells.json, which
gives every template row its attributes and every formatted cell its style
index. The builder fills in three placeholders:

    @@DIMENSION@@   in sheet_head.xml, the <dimension> element
    @@PROTECTION@@  in sheet_tail.xml, the <sheetProtection> element
    @@CURRENCY@@    in styles.xml, the currency symbol of money formats

To change the look, edit the tables below (colours, fonts, cell styles, then
the layout functions `ration` and `analysis`), rerun the script and commit the
written files with it. Both templates share one style table, so a style index
means the same in both. The same tables always give the same bytes.
"""

import argparse
import json
import os
import sys
from xml.sax.saxutils import escape, quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "src", "xlsx", "templates")

NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main"
NS_XDR = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"
XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

# ---------------------------------------------------------------------------
# Palette: one accent (dark teal) and greys. RGB without alpha.

ACCENT = "1F5F6B"        # block heads, header labels
ACCENT_TINT = "E3EEF0"   # column heads, section rows of the costing table
TOTAL_TINT = "F2F6F7"    # totals and subtotals
INK = "1F2933"           # body text
MUTED = "6B7780"         # small print: tag, file name, marker
RULE = "C9D2D8"          # grid lines
FAINT = "B8C2CA"         # zero values
WHITE = "FFFFFF"

THEME_COLOURS = [  # name, rgb
    ("dk1", "000000"), ("lt1", "FFFFFF"), ("dk2", INK), ("lt2", "EEF2F4"),
    ("accent1", ACCENT), ("accent2", "3A7CA5"), ("accent3", "5E8C61"),
    ("accent4", "C8875A"), ("accent5", "7D6FA8"), ("accent6", "B89B3C"),
    ("hlink", "1F6FB2"), ("folHlink", "7A5C99"),
]
THEME_FONT = "Calibri"

# ---------------------------------------------------------------------------
# Number formats. Ids from 164 are custom; smaller ids are built in.

NUM_FORMATS = {  # name: (id, format code)
    "general": (0, None),
    "int": (3, None),                       # #,##0
    "dec2": (4, None),                      # #,##0.00
    "pct2": (10, None),                     # 0.00%
    "text": (49, None),                     # @
    "kgs": (164, '#,##0\\ "Kgs"'),
    "cur3": (165, '0.000\\ "@@CURRENCY@@"'),
    "cur0": (166, '#,##0\\ "@@CURRENCY@@"'),
    "dec3": (167, "0.000"),
    "dec1": (168, "0.0"),
    "wt3": (169, "#,##0.000"),
    "dec3_blank0": (170, '0.000;-0.000;""'),
    "dec2_blank0": (171, '0.00;-0.00;""'),
    "money4": (172, '#,##0.0000\\ "@@CURRENCY@@"'),
    "money1": (173, '#,##0.0\\ "@@CURRENCY@@"'),
    "money3": (174, '#,##0.000\\ "@@CURRENCY@@"'),
    "acct2": (175, '_(* #,##0.00_);_(* \\(#,##0.00\\);_(* "-"??_);_(@_)'),
    "acct0": (176, '_(* #,##0_);_(* \\(#,##0\\);_(* "-"_);_(@_)'),
    "cost1": (177, "#,##0.0"),
    "pct1": (178, "0.0%"),
    "none": (179, ";;;"),                   # shows nothing
}

# Fonts: name: (size, bold, italic, colour). The first is the workbook default.
FONTS = {
    "body": (10, False, False, INK),
    "grid": (9, False, False, INK),
    "grid_bold": (9, True, False, INK),
    "label": (10, True, False, ACCENT),
    "head_strong": (10, True, False, INK),
    "block": (10, True, False, WHITE),
    "colhead": (9, True, False, ACCENT),
    "small": (8, False, True, MUTED),
    "tag": (9, True, False, MUTED),
    "section": (9, True, False, ACCENT),
}

# Fills: name: rgb, or None for none. The first two are fixed by the format.
FILLS = {
    "none": None,
    "gray125": None,
    "paper": WHITE,
    "accent": ACCENT,
    "tint": ACCENT_TINT,
    "total": TOTAL_TINT,
}

# Borders: name: {side: (style, rgb)} over left, right, top, bottom.
_GRID = ("thin", RULE)
BORDERS = {
    "none": {},
    "grid": {"left": _GRID, "right": _GRID, "top": _GRID, "bottom": _GRID},
    "underline": {"bottom": _GRID},
    "total": {"left": _GRID, "right": _GRID, "top": ("thin", ACCENT),
              "bottom": ("thin", ACCENT)},
    "strong": {"left": _GRID, "right": _GRID, "top": ("medium", ACCENT),
               "bottom": ("medium", ACCENT)},
}


def xf(fmt="general", font="body", fill="paper", border="none", h=None,
       v="center", indent=0, wrap=False, unlocked=False):
    return dict(fmt=fmt, font=font, fill=fill, border=border, h=h, v=v,
                indent=indent, wrap=wrap, unlocked=unlocked)


# Cell styles, in cellXfs order; index 0 is the default that cells without a
# style take. Names ending in "_in" are unlocked: users type into them.
CELL_STYLES = {
    "default": xf(fill="none", v=None),
    "paper": xf(),
    # header rows 1 to 4
    "label": xf(font="label", h="left"),
    "label_after": xf(font="label", h="left", indent=1),  # beside its value
    "head_text": xf(font="body", border="underline", h="left", indent=1),
    "head_text_in": xf(font="body", border="underline", h="left", indent=1,
                       unlocked=True),
    "head_kgs_in": xf("kgs", "head_strong", border="underline", h="right",
                      unlocked=True),
    "head_cur3": xf("cur3", "head_strong", border="underline", h="right"),
    "head_cur0": xf("cur0", "head_strong", border="underline", h="right"),
    "tag": xf(font="tag", h="center"),
    "file": xf(font="small", h="left"),
    "marker": xf(font="small", h="left"),
    # block heads (row 6) and column heads (row 7)
    "block": xf(font="block", fill="accent", h="left", indent=1),
    "colhead": xf(font="colhead", fill="tint", border="grid", h="center",
                  wrap=True),
    "colhead_left": xf(font="colhead", fill="tint", border="grid", h="left",
                       indent=1),
    # grids
    "code_in": xf(font="grid", border="grid", h="center", unlocked=True),
    "name": xf(font="grid", border="grid", h="left", indent=1),
    "ir3": xf("dec3", "grid", border="grid", h="right"),
    "wt3": xf("wt3", "grid", border="grid", h="right"),
    "grid": xf(font="grid", border="grid"),
    "min_in": xf("dec3_blank0", "grid", border="grid", h="right", unlocked=True),
    "max_in": xf("dec3", "grid", border="grid", h="right", unlocked=True),
    "rate_in": xf(font="grid", border="grid", h="right", unlocked=True),
    "cost1": xf("cost1", "grid", border="grid", h="right"),
    "value2": xf("dec2", "grid", border="grid", h="right"),
    "nmin_in": xf("dec2_blank0", "grid", border="grid", h="right", unlocked=True),
    "nmax_in": xf("dec2", "grid", border="grid", h="right", unlocked=True),
    "ratio_text": xf("text", "grid", border="grid", h="left", indent=1),
    "ratio_pct": xf("pct1", "grid", border="grid", h="right"),
    # totals rows
    "total_label": xf(font="grid_bold", fill="total", border="total", h="left",
                      indent=1),
    "total_blank": xf(font="grid_bold", fill="total", border="total"),
    "total_ir1": xf("dec1", "grid_bold", "total", "total", h="right"),
    "total_wt0": xf("int", "grid_bold", "total", "total", h="right"),
    "total_cost1": xf("cost1", "grid_bold", "total", "total", h="right"),
    "total_money1": xf("money1", "grid_bold", "total", "total", h="right"),
    # summary under the nutrients
    "sum_label": xf(font="grid_bold", border="grid", h="left", indent=1),
    "sum_money4": xf("money4", "grid", border="grid", h="right"),
    "sum_money4_in": xf("money4", "grid", border="grid", h="right", unlocked=True),
    "sum_money1": xf("money1", "grid", border="grid", h="right"),
    "sum_money1_in": xf("money1", "grid", border="grid", h="right", unlocked=True),
    "hidden_value": xf("none", "grid"),
    # costing table
    "connector": xf(font="grid"),
    "cost_item": xf(font="grid", border="grid", h="left", indent=1),
    "cost_line": xf(font="grid_bold", border="grid", h="left", indent=1),
    "section": xf(font="section", fill="tint", border="grid", h="left", indent=1),
    "section_blank": xf(font="section", fill="tint", border="grid"),
    "money4": xf("money4", "grid", border="grid", h="right"),
    "money4_in": xf("money4", "grid", border="grid", h="right", unlocked=True),
    "share": xf("pct2", "grid", border="grid", h="right"),
    "subtotal_label": xf(font="grid_bold", fill="total", border="total", h="left",
                         indent=1),
    "subtotal_money4": xf("money4", "grid_bold", "total", "total", h="right"),
    "subtotal_share": xf("pct2", "grid_bold", "total", "total", h="right"),
    "net_label": xf(font="grid_bold", fill="total", border="strong", h="left",
                    indent=1),
    "net_money4": xf("money4", "grid_bold", "total", "strong", h="right"),
    "net_money3": xf("money3", "grid_bold", "total", "strong", h="right"),
    "net_share": xf("pct2", "grid_bold", "total", "strong", h="right"),
    # factor table of the analysis
    "factor_text": xf(font="grid", border="grid", h="center"),
    "status_text": xf(font="grid", border="grid", h="left", indent=1),
}

# Differential formats for conditional formatting, in dxfs order.
DXFS = {
    "faint_zero": {"font": FAINT},
    "hidden_error": {"font": WHITE, "fill": WHITE},
}

# ---------------------------------------------------------------------------
# Cell references.


def col_name(n):
    s = ""
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def col_number(name):
    n = 0
    for ch in name:
        n = n * 26 + ord(ch) - 64
    return n


def split_ref(ref):
    i = 0
    while ref[i].isalpha():
        i += 1
    return col_number(ref[:i]), int(ref[i:])


def cells_of(area):
    """The cells of "B2" or "B2:D4", row by row."""
    first, _, last = area.partition(":")
    c1, r1 = split_ref(first)
    c2, r2 = split_ref(last or first)
    for r in range(r1, r2 + 1):
        for c in range(c1, c2 + 1):
            yield f"{col_name(c)}{r}"


class Sheet:
    """One template: the layout tables that the writers below turn into XML."""

    def __init__(self, name, last_col, rows, declaration):
        self.name = name
        self.last_col = last_col
        self.rows = rows
        self.declaration = declaration  # head starts with an XML declaration
        self.widths = {}                # column letter: (width, hidden)
        self.heights = {}               # row: height in points
        self.styles = {}                # cell: style name
        self.merges = []
        self.conditional = []           # (sqref, dxf name, rule attrs, formula)
        self.validations = []           # (sqref, type, operator, f1, f2, error)
        self.freeze_rows = 0
        self.landscape = True
        self.pages_tall = 0             # 0: as many pages as the rows need
        self.connectors = []            # (col, from row, to row), 1-based

    def put(self, areas, style):
        assert style in CELL_STYLES, style
        for area in areas.split():
            for cell in cells_of(area):
                self.styles[cell] = style

    def merge(self, *areas):
        self.merges.extend(areas)

    def row_heights(self, first, last, height):
        for r in range(first, last + 1):
            self.heights[r] = height


# ---------------------------------------------------------------------------
# The ration sheet "Formula": A..W, 68 rows. Row 9 is the pattern of every
# row the program adds below the template.

RATION_WIDTHS = [  # column, width, hidden
    ("A", 8.5, False), ("B", 26, False), ("C", 9, False), ("D", 11, False),
    ("E", 9, True), ("F", 9, False), ("G", 9, False), ("H", 13.5, False),
    ("I", 13, False), ("J", 2, False), ("K", 12, False), ("L", 24, False),
    ("M", 11, False), ("N", 9, False), ("O", 11, False), ("P", 2, False),
    ("Q", 16, False), ("R", 10, False), ("S", 2, False), ("T", 4, False),
    ("U", 30, False), ("V", 14, False), ("W", 12, False),
]

FOH_ITEMS = range(9, 20)      # the eleven overhead items under row 8
ADMIN_ITEMS = range(23, 33)   # the ten admin and selling items under row 22


def header(s, value_style, input_style, right_cols):
    """Rows 1 to 4 shared by both sheets: labels in A and I, values in B:D and
    H, profile and price list in K:L, tag and file name in F."""
    for r in range(1, 5):
        s.put(f"A{r}", "label")
        s.put(f"B{r}:D{r}", input_style if r < 4 else value_style)
        s.put(f"I{r}", "label_after")
        s.merge(f"B{r}:D{r}")
    s.put("H1:H2", "head_kgs_in")
    s.put("H3", "head_cur3")
    s.put("H4", "head_cur0")
    s.put("E1", "marker")
    s.put("F1", "tag")
    s.put("F3", "tag")
    s.put("F4", "file")
    s.put("K1:K2", "label")
    s.put(f"L1:{right_cols}1 L2:{right_cols}2", input_style)
    s.merge(f"L1:{right_cols}1", f"L2:{right_cols}2")
    s.row_heights(1, 4, 17)
    s.heights[5] = 8


def ration():
    s = Sheet("Formula", 23, 68, declaration=True)
    for col, width, hidden in RATION_WIDTHS:
        s.widths[col] = (width, hidden)
    s.row_heights(1, 68, 13.5)
    s.put("A1:W68", "paper")

    header(s, "head_text", "head_text_in", "O")
    # Tag, arrow and file name centred over F:G; the labels in I may run
    # into the spacer J.
    s.merge("F1:G1", "F3:G3", "F4:G4", *(f"I{r}:J{r}" for r in range(1, 5)))

    # Block heads and column heads.
    for area in ("A6:D6", "F6:G6", "H6:I6", "K6:O6", "Q6:R6", "T6:W6"):
        s.put(area, "block")
        s.merge(area)
    s.put("A7:I7 K7:O7 Q7:R7", "colhead")
    s.put("B7 L7", "colhead_left")
    s.heights[6] = 18
    s.heights[7] = 18

    # Ingredients, rows 8 to 57, and their totals in row 58.
    s.put("A8:A57", "code_in")
    s.put("B8:B57", "name")
    s.put("C8:C57", "ir3")
    s.put("D8:D57", "wt3")
    s.put("E8:E57", "grid")
    s.put("F8:F57", "min_in")
    s.put("G8:G57", "max_in")
    s.put("H8:H57", "rate_in")
    s.put("I8:I57", "cost1")
    s.put("A58:I58", "total_blank")
    s.put("B58", "total_label")
    s.put("C58", "total_ir1")
    s.put("D58", "total_wt0")
    s.heights[58] = 16

    # Nutrients, rows 8 to 37, ratios beside them, the summary below.
    s.put("K8:K37", "code_in")
    s.put("L8:L37", "name")
    s.put("M8:M37", "value2")
    s.put("N8:N37", "nmin_in")
    s.put("O8:O37", "nmax_in")
    s.put("Q8:Q37", "ratio_text")
    s.put("R8:R37", "ratio_pct")
    s.put("P38", "hidden_value")
    s.put("K39:K42", "sum_label")
    s.put("L39:L42", "sum_money4")
    s.put("L41", "sum_money4_in")

    # Costing table: material cost, overheads, admin and selling, margins.
    s.put("T7:U7", "cost_line")
    s.put("V7", "money4")
    s.put("W7", "share")
    for r in (8, 22):
        s.put(f"T{r}:U{r}", "section")
        s.put(f"V{r}:W{r}", "section_blank")
    for r in list(FOH_ITEMS) + list(ADMIN_ITEMS):
        s.put(f"T{r}", "connector")
        s.put(f"U{r}", "cost_item")
        s.put(f"V{r}", "money4_in")
        s.put(f"W{r}", "share")
    for r in (20, 21, 33, 34):
        s.put(f"T{r}:U{r}", "subtotal_label")
        s.put(f"V{r}", "subtotal_money4")
        s.put(f"W{r}", "subtotal_share")
    s.put("T35:U35", "cost_line")
    s.put("V35", "money4_in")
    s.put("W35", "share")
    for r in (36, 37):
        s.put(f"T{r}:U{r}", "net_label")
        s.put(f"V{r}", "net_money4")
        s.put(f"W{r}", "net_share")
    s.merge(*(f"T{r}:U{r}" for r in (7, 8, 20, 21, 22, 33, 34, 35, 36, 37)))
    s.connectors = [("T", 8, r) for r in FOH_ITEMS] + \
                   [("T", 22, r) for r in ADMIN_ITEMS]

    # Price list comparison.
    s.put("F63:I63", "colhead")
    s.put("F64:G68", "name")
    s.put("H64:I68", "money4")
    s.merge(*(f"F{r}:G{r}" for r in range(63, 69)))
    s.heights[63] = 18
    s.row_heights(64, 68, 14)

    # Error rules come first and stop there, so an error is never drawn faint.
    s.conditional = [
        ("C8:I58", "hidden_error", "expression", "ISERROR(C8)"),
        ("M8:R37", "hidden_error", "expression", "ISERROR(M8)"),
        ("L39:L42", "hidden_error", "expression", "ISERROR(L39)"),
        ("V7:W37", "hidden_error", "expression", "ISERROR(V7)"),
        ("H64:I68", "hidden_error", "expression", "ISERROR(H64)"),
        ("H3:H4", "hidden_error", "expression", "ISERROR(H3)"),
        ("C8:D57 G8:I57 M8:M37 O8:O37 R8:R37 V7:W37 L39:L42 H64:I68",
         "faint_zero", "cellIs", "0"),
    ]
    s.validations = [
        ("A8:A57 K7", "whole", "between", "1", "100", "Please Enter a Valid Code"),
        ("K8:K37", "whole", "between", "4", "100", "Please Enter a Valid Code"),
        ("H8:H57", "decimal", "between", "0", "10000000000", "Only Numbers Allowed"),
        ("F8:G57 N8:O37", "decimal", "greaterThanOrEqual", "0", None,
         "Only Numbers Allowed"),
    ]
    s.freeze_rows = 7
    return s


# ---------------------------------------------------------------------------
# The analysis sheet "Analysis": A..M, 41 rows, row 9 the pattern row. E, F
# and G are kept almost closed: they hold values the program needs but that
# the printed analysis does not show.

ANALYSIS_WIDTHS = [
    ("A", 8.5, False), ("B", 26, False), ("C", 9, False), ("D", 15, False),
    ("E", 0.7, False), ("F", 0.7, False), ("G", 0.7, False), ("H", 12.5, False),
    ("I", 13, False), ("J", 2, False), ("K", 7, False), ("L", 26, False),
    ("M", 11, False),
]


def analysis():
    s = Sheet("Analysis", 13, 41, declaration=False)
    for col, width, hidden in ANALYSIS_WIDTHS:
        s.widths[col] = (width, hidden)
    s.row_heights(1, 41, 13.5)
    s.put("A1:M41", "paper")

    header(s, "head_text", "head_text_in", "M")

    for area in ("A6:D6", "H6:I6", "K6:M6"):
        s.put(area, "block")
        s.merge(area)
    s.put("A7:I7 K7:M7", "colhead")
    s.put("B7 L7", "colhead_left")
    s.heights[6] = 18
    s.heights[7] = 18

    s.put("A8:A37", "code_in")
    s.put("B8:B37", "name")
    s.put("C8:C37", "ir3")
    s.put("D8:D37", "wt3")
    s.put("E8:G37", "grid")
    s.put("H8:H37", "rate_in")
    s.put("I8:I37", "cost1")
    s.put("K8:K37", "code_in")
    s.put("L8:L37", "name")
    s.put("M8:M37", "value2")
    s.put("E1:G41", "hidden_value")

    s.put("A38:I38", "total_blank")
    s.put("B38 H38", "total_label")
    s.put("C38", "total_ir1")
    s.put("D38", "total_wt0")
    s.put("I38", "total_money1")
    s.heights[38] = 16

    s.put("A39:D39", "colhead")
    s.put("A39", "colhead_left")
    s.put("A40:B41", "sum_label")
    s.put("C40:C41", "factor_text")
    s.put("D40:D41", "status_text")
    s.merge("A39:B39", "A40:B40", "A41:B41")
    s.put("H39:H41", "sum_label")
    s.put("I39", "sum_money1")
    s.put("I40", "sum_money1_in")
    s.put("I41", "sum_money1")
    s.row_heights(39, 41, 15)

    s.conditional = [
        ("C8:I38", "hidden_error", "expression", "ISERROR(C8)"),
        ("M8:M37", "hidden_error", "expression", "ISERROR(M8)"),
        ("I39:I41", "hidden_error", "expression", "ISERROR(I39)"),
        ("H3:H4", "hidden_error", "expression", "ISERROR(H3)"),
        ("C8:D37 G8:I37 M8:M37 I38:I41", "faint_zero", "cellIs", "0"),
    ]
    s.validations = [
        ("A8:A37", "whole", "between", "1", "100", "Please Enter a Valid Code"),
        ("K8:K41", "whole", "between", "4", "100", "Please Enter a Valid Code"),
        ("H8:H37", "decimal", "between", "0", "10000000000", "Only Numbers Allowed"),
        ("F8:G37", "decimal", "greaterThanOrEqual", "0", None,
         "Only Numbers Allowed"),
    ]
    s.freeze_rows = 7
    s.landscape = False
    s.pages_tall = 1
    return s


# ---------------------------------------------------------------------------
# Writers.


def attr(value):
    return quoteattr(str(value), {'"': "&quot;"})


def colour(rgb):
    return f'<color rgb="FF{rgb}"/>'


def styles_xml():
    out = [XML_DECL, f'<styleSheet xmlns="{NS_MAIN}">\n']
    custom = [(i, code) for i, code in NUM_FORMATS.values() if code is not None]
    out.append(f'<numFmts count="{len(custom)}">\n')
    for i, code in custom:
        out.append(f'  <numFmt numFmtId="{i}" formatCode={attr(code)}/>\n')
    out.append("</numFmts>\n")

    out.append(f'<fonts count="{len(FONTS)}">\n')
    for size, bold, italic, rgb in FONTS.values():
        out.append("  <font>" + ("<b/>" if bold else "") + ("<i/>" if italic else "")
                   + f'<sz val="{size}"/>{colour(rgb)}<name val="{THEME_FONT}"/>'
                   '<family val="2"/><scheme val="minor"/></font>\n')
    out.append("</fonts>\n")

    out.append(f'<fills count="{len(FILLS)}">\n')
    for name, rgb in FILLS.items():
        if rgb is None:
            kind = "gray125" if name == "gray125" else "none"
            out.append(f'  <fill><patternFill patternType="{kind}"/></fill>\n')
        else:
            out.append('  <fill><patternFill patternType="solid">'
                       f'<fgColor rgb="FF{rgb}"/><bgColor indexed="64"/>'
                       "</patternFill></fill>\n")
    out.append("</fills>\n")

    out.append(f'<borders count="{len(BORDERS)}">\n')
    for sides in BORDERS.values():
        parts = []
        for side in ("left", "right", "top", "bottom"):
            if side in sides:
                style, rgb = sides[side]
                parts.append(f'<{side} style="{style}">{colour(rgb)}</{side}>')
            else:
                parts.append(f"<{side}/>")
        out.append("  <border>" + "".join(parts) + "<diagonal/></border>\n")
    out.append("</borders>\n")

    out.append('<cellStyleXfs count="1">\n'
               '  <xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>\n'
               "</cellStyleXfs>\n")
    fonts, fills, borders = list(FONTS), list(FILLS), list(BORDERS)
    out.append(f'<cellXfs count="{len(CELL_STYLES)}">\n')
    for name, st in CELL_STYLES.items():
        a = (f'numFmtId="{NUM_FORMATS[st["fmt"]][0]}" fontId="{fonts.index(st["font"])}" '
             f'fillId="{fills.index(st["fill"])}" borderId="{borders.index(st["border"])}" '
             'xfId="0"')
        if name == "default":
            out.append(f"  <xf {a}/>\n")
            continue
        align = ""
        if st["h"]:
            align += f' horizontal="{st["h"]}"'
        if st["v"]:
            align += f' vertical="{st["v"]}"'
        if st["indent"]:
            align += f' indent="{st["indent"]}"'
        if st["wrap"]:
            align += ' wrapText="1"'
        a += (' applyNumberFormat="1" applyFont="1" applyFill="1" applyBorder="1"'
              ' applyAlignment="1"')
        inner = f"<alignment{align}/>" if align else ""
        if st["unlocked"]:
            a += ' applyProtection="1"'
            inner += '<protection locked="0"/>'
        out.append(f"  <xf {a}>{inner}</xf>\n" if inner else f"  <xf {a}/>\n")
    out.append("</cellXfs>\n")
    out.append('<cellStyles count="1">\n'
               '  <cellStyle name="Normal" xfId="0" builtinId="0"/>\n'
               "</cellStyles>\n")

    out.append(f'<dxfs count="{len(DXFS)}">\n')
    for d in DXFS.values():
        inner = f"<font>{colour(d['font'])}</font>"
        if "fill" in d:
            inner += (f'<fill><patternFill><bgColor rgb="FF{d["fill"]}"/>'
                      "</patternFill></fill>")
        out.append(f"  <dxf>{inner}</dxf>\n")
    out.append("</dxfs>\n")
    out.append('<tableStyles count="0" defaultTableStyle="TableStyleMedium2" '
               'defaultPivotStyle="PivotStyleLight16"/>\n')
    out.append("</styleSheet>\n")
    return "".join(out)


def theme_xml():
    scheme = "".join(f'    <a:{n}><a:srgbClr val="{rgb}"/></a:{n}>\n'
                     for n, rgb in THEME_COLOURS)

    def font(kind):
        return (f"    <a:{kind}>\n      <a:latin typeface=\"{THEME_FONT}\"/>"
                '<a:ea typeface=""/><a:cs typeface=""/>\n'
                f"    </a:{kind}>\n")

    solid = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
    tinted = ('<a:solidFill><a:schemeClr val="phClr"><a:tint val="{}"/>'
              "</a:schemeClr></a:solidFill>")
    lines = "".join(
        f'      <a:ln w="{w}" cap="flat" cmpd="sng" algn="ctr">{solid}'
        '<a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>\n'
        for w in (6350, 12700, 19050))
    return (XML_DECL
            + f'<a:theme xmlns:a="{NS_A}" name="ZARN">\n'
            "<a:themeElements>\n"
            '  <a:clrScheme name="ZARN Teal">\n' + scheme + "  </a:clrScheme>\n"
            '  <a:fontScheme name="ZARN">\n' + font("majorFont") + font("minorFont")
            + "  </a:fontScheme>\n"
            '  <a:fmtScheme name="ZARN">\n'
            "    <a:fillStyleLst>\n"
            f"      {solid}\n      {tinted.format(50000)}\n      {tinted.format(20000)}\n"
            "    </a:fillStyleLst>\n"
            "    <a:lnStyleLst>\n" + lines + "    </a:lnStyleLst>\n"
            "    <a:effectStyleLst>\n"
            + "      <a:effectStyle><a:effectLst/></a:effectStyle>\n" * 3
            + "    </a:effectStyleLst>\n"
            "    <a:bgFillStyleLst>\n"
            f"      {solid}\n      {tinted.format(95000)}\n      {tinted.format(80000)}\n"
            "    </a:bgFillStyleLst>\n"
            "  </a:fmtScheme>\n"
            "</a:themeElements>\n"
            "<a:objectDefaults/>\n"
            "<a:extraClrSchemeLst/>\n"
            "</a:theme>\n")


def sheet_head(s):
    out = [XML_DECL if s.declaration else ""]
    out.append(f'<worksheet xmlns="{NS_MAIN}" xmlns:r="{NS_REL}">\n')
    out.append(f'<sheetPr><tabColor rgb="FF{ACCENT}"/><pageSetUpPr fitToPage="1"/></sheetPr>\n')
    out.append("@@DIMENSION@@\n")
    out.append('<sheetViews>\n  <sheetView showGridLines="0" tabSelected="1" workbookViewId="0">\n')
    if s.freeze_rows:
        top = f"A{s.freeze_rows + 1}"
        out.append(f'    <pane ySplit="{s.freeze_rows}" topLeftCell="{top}" '
                   'activePane="bottomLeft" state="frozen"/>\n'
                   f'    <selection pane="bottomLeft" activeCell="{top}" sqref="{top}"/>\n')
    out.append("  </sheetView>\n</sheetViews>\n")
    out.append('<sheetFormatPr defaultRowHeight="13.5" customHeight="1"/>\n')
    out.append("<cols>\n")
    for c in range(1, s.last_col + 1):
        width, hidden = s.widths[col_name(c)]
        out.append(f'  <col min="{c}" max="{c}" width="{width}" '
                   + ('hidden="1" ' if hidden else "") + 'customWidth="1"/>\n')
    out.append("</cols>\n")
    return "".join(out)


def sheet_tail(s):
    out = ["@@PROTECTION@@\n"]
    out.append(f'<mergeCells count="{len(s.merges)}">\n')
    out.extend(f'  <mergeCell ref="{m}"/>\n' for m in s.merges)
    out.append("</mergeCells>\n")
    dxfs = list(DXFS)
    for priority, (sqref, dxf, kind, formula) in enumerate(s.conditional, 1):
        op = ' operator="equal"' if kind == "cellIs" else ' stopIfTrue="1"'
        out.append(f'<conditionalFormatting sqref="{sqref}">\n'
                   f'  <cfRule type="{kind}" dxfId="{dxfs.index(dxf)}" '
                   f'priority="{priority}"{op}><formula>{escape(formula)}</formula></cfRule>\n'
                   "</conditionalFormatting>\n")
    out.append(f'<dataValidations count="{len(s.validations)}">\n')
    for sqref, kind, op, f1, f2, error in s.validations:
        op_attr = f' operator="{op}"' if op != "between" else ""
        out.append(f'  <dataValidation type="{kind}"{op_attr} allowBlank="1" '
                   f'showInputMessage="1" showErrorMessage="1" errorTitle="ZARN" '
                   f'error={attr(error)} sqref="{sqref}">'
                   f"<formula1>{f1}</formula1>"
                   + (f"<formula2>{f2}</formula2>" if f2 is not None else "")
                   + "</dataValidation>\n")
    out.append("</dataValidations>\n")
    out.append('<printOptions horizontalCentered="1"/>\n')
    out.append('<pageMargins left="0.4" right="0.4" top="0.5" bottom="0.5" '
               'header="0.25" footer="0.25"/>\n')
    orientation = "landscape" if s.landscape else "portrait"
    out.append(f'<pageSetup paperSize="9" orientation="{orientation}" '
               f'fitToWidth="1" fitToHeight="{s.pages_tall}"/>\n')
    out.append("<headerFooter><oddFooter>&amp;L&amp;8&amp;F&amp;R&amp;8Page &amp;P of &amp;N"
               "</oddFooter></headerFooter>\n")
    if s.connectors:
        out.append('<drawing r:id="rId1"/>\n')
    out.append("</worksheet>\n")
    return "".join(out)


def cells_json(s):
    style_index = {name: i for i, name in enumerate(CELL_STYLES)}
    span = f"1:{s.last_col}"
    rows = {}
    for r in range(1, s.rows + 1):
        h = s.heights[r]
        rows[str(r)] = f'spans="{span}" ht="{h}" customHeight="1"'
    styles = {}
    for r in range(1, s.rows + 1):
        for c in range(1, s.last_col + 1):
            ref = f"{col_name(c)}{r}"
            if ref in s.styles and style_index[s.styles[ref]] != 0:
                styles[ref] = style_index[s.styles[ref]]
    # One row per line keeps the file readable and its diffs small.
    lines = ["{", '  "rows": {']
    lines.append(",\n".join(f"    {json.dumps(k)}: {json.dumps(v)}" for k, v in rows.items()))
    lines.append("  },")
    lines.append('  "styles": {')
    by_row = []
    for r in range(1, s.rows + 1):
        entries = [f"{json.dumps(k)}: {v}" for k, v in styles.items()
                   if split_ref(k)[1] == r]
        if entries:
            by_row.append("    " + ", ".join(entries))
    lines.append(",\n".join(by_row))
    lines.append("  }")
    lines.append("}")
    return "\n".join(lines) + "\n"


# Column widths in pixels and row heights in points give the connectors'
# frame, which a reader shows until it lays the anchor out itself.
EMU_PER_PIXEL = 9525
EMU_PER_POINT = 12700


def column_pixels(width):
    return 0 if width == 0 else int(width * 7 + 5)


def drawing_xml(s):
    out = [XML_DECL, f'<xdr:wsDr xmlns:xdr="{NS_XDR}" xmlns:a="{NS_A}">\n']

    def left_of(col):
        return sum(0 if s.widths[col_name(c)][1] else column_pixels(s.widths[col_name(c)][0])
                   for c in range(1, col_number(col))) * EMU_PER_PIXEL

    def top_of(row):
        return int(sum(s.heights[r] for r in range(1, row)) * EMU_PER_POINT)

    for n, (col, head_row, item_row) in enumerate(s.connectors):
        c = col_number(col) - 1
        col_px = column_pixels(s.widths[col][0])
        # From just below the heading's text, near the left of the column, down
        # to the middle of the item's row and right to the column's edge.
        x1 = 9 * EMU_PER_PIXEL
        x2 = (col_px - 1) * EMU_PER_PIXEL
        y1 = int(s.heights[head_row] * EMU_PER_POINT * 0.85)
        y2 = int(s.heights[item_row] * EMU_PER_POINT / 2)
        off_x = left_of(col) + x1
        off_y = top_of(head_row) + y1
        ext_x = x2 - x1
        ext_y = top_of(item_row) + y2 - off_y
        out.append(
            "  <xdr:twoCellAnchor>\n"
            f"    <xdr:from><xdr:col>{c}</xdr:col><xdr:colOff>{x1}</xdr:colOff>"
            f"<xdr:row>{head_row - 1}</xdr:row><xdr:rowOff>{y1}</xdr:rowOff></xdr:from>\n"
            f"    <xdr:to><xdr:col>{c}</xdr:col><xdr:colOff>{x2}</xdr:colOff>"
            f"<xdr:row>{item_row - 1}</xdr:row><xdr:rowOff>{y2}</xdr:rowOff></xdr:to>\n"
            '    <xdr:cxnSp macro="">\n'
            f'      <xdr:nvCxnSpPr><xdr:cNvPr id="{n + 2}" name="Connector {n + 1}"/>'
            "<xdr:cNvCxnSpPr/></xdr:nvCxnSpPr>\n"
            "      <xdr:spPr>\n"
            f'        <a:xfrm><a:off x="{off_x}" y="{off_y}"/><a:ext cx="{ext_x}" cy="{ext_y}"/></a:xfrm>\n'
            '        <a:prstGeom prst="bentConnector3"><a:avLst>'
            '<a:gd name="adj1" fmla="val 0"/></a:avLst></a:prstGeom>\n'
            f'        <a:ln w="9525"><a:solidFill><a:srgbClr val="{ACCENT}"/></a:solidFill></a:ln>\n'
            "      </xdr:spPr>\n"
            "    </xdr:cxnSp>\n"
            "    <xdr:clientData/>\n"
            "  </xdr:twoCellAnchor>\n")
    out.append("</xdr:wsDr>\n")
    return "".join(out)


def template_files():
    """Every file of both templates: path under OUT_DIR: text."""
    files = {}
    for folder, sheet in (("template", ration()), ("template_an", analysis())):
        files[f"{folder}/styles.xml"] = styles_xml()
        files[f"{folder}/theme1.xml"] = theme_xml()
        if sheet.connectors:
            files[f"{folder}/drawing1.xml"] = drawing_xml(sheet)
        files[f"{folder}/sheet_head.xml"] = sheet_head(sheet)
        files[f"{folder}/sheet_tail.xml"] = sheet_tail(sheet)
        files[f"{folder}/cells.json"] = cells_json(sheet)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the written files instead of writing")
    args = parser.parse_args()
    stale = []
    for rel, text in template_files().items():
        path = os.path.join(OUT_DIR, rel)
        if args.check:
            try:
                with open(path, encoding="utf-8", newline="") as f:
                    if f.read() != text:
                        stale.append(rel)
            except FileNotFoundError:
                stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    if stale:
        print("out of date (rerun scripts/make_templates.py): " + ", ".join(stale),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
