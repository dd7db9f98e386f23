#!/usr/bin/env python3
"""Checks what LibreOffice Calc reads from a workbook against expected values.

Usage: lo_compare.py [--shown] [--only-listed] [--sheet N] WORKBOOK.xlsx EXPECTED.json

LibreOffice (soffice, headless, with a profile of its own that is removed
afterwards) converts the sheets to CSV; each expected cell is compared with
its field there. EXPECTED.json is one of
  {"A1": 1.5, "B2": "text"}                       the Nth sheet (--sheet, default 1)
  {"Prices": {"A1": 1.5}, "Limits": {...}}        sheets by name
  [{"name": "Prices", "cells": {"A1": 1.5}}, ...] the input of `zarn-xlsx write`
A text must match exactly. A number must read back as the same double from
the CSV field; LibreOffice shows at most 15 significant digits of a number in
the General format, so a value that needs more is compared rounded to 15.
Every cell not listed must be empty, unless --only-listed.

The CSV holds a cell's value, not its formatted text ("save cell contents as
shown" off), except that dates, times and percentages keep their format (a
percentage is then compared as --shown compares it). With --shown it holds the formatted text, and a number is read
leniently (thousands separators, currency signs and a trailing % allowed) and
compared within half a unit of the last decimal shown.

Exit status: 0 when everything matches, 1 on a mismatch (each one listed on
standard error), 2 when the workbook or the expectation cannot be read.
"""

import argparse
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The CSV filter's options, by position: field separator (44 = ","), text
# delimiter (34 = '"'), character set (76 = UTF-8), first line (1), column
# formats (none), language (0 = default), quote all text cells, detect
# special numbers, save cell contents as shown, export formulas, remove
# spaces, sheet (N from 1; -1 every sheet into FILE-SHEETNAME.csv).
FILTER = "Text - txt - csv (StarCalc)"


def filter_options(shown, sheet):
    return "44,34,76,1,,0,false,true,%s,false,false,%d" % ("true" if shown else "false", sheet)


class Unreadable(Exception):
    pass


def parse_ref(ref):
    m = re.fullmatch(r"\$?([A-Za-z]{1,3})\$?([0-9]+)", ref)
    if not m or int(m.group(2)) < 1:
        raise Unreadable("not a cell reference: %r" % ref)
    col = 0
    for ch in m.group(1).upper():
        col = col * 26 + ord(ch) - ord("A") + 1
    return int(m.group(2)), col


def ref_of(row, col):
    letters = ""
    while col > 0:
        col, rest = divmod(col - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return "%s%d" % (letters, row)


def convert(workbook, outdir, shown, sheet):
    """Runs soffice; returns the CSV files it wrote."""
    profile = tempfile.mkdtemp(prefix="lo-compare-")
    try:
        cmd = ["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
               "csv:%s:%s" % (FILTER, filter_options(shown, sheet)), "--outdir", outdir, workbook]
        run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        if run.returncode != 0:
            raise Unreadable("soffice failed: %s" % run.stderr.decode(errors="replace"))
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    files = sorted(os.listdir(outdir))
    if not files:
        raise Unreadable("soffice wrote no CSV for %s" % workbook)
    return [os.path.join(outdir, f) for f in files]


def read_csv(path):
    """The non-empty fields of a CSV file: (row, column) -> text."""
    cells = {}
    with open(path, newline="", encoding="utf-8") as f:
        for r, row in enumerate(csv.reader(f), start=1):
            for c, field in enumerate(row, start=1):
                if field != "":
                    cells[(r, c)] = field
    return cells


SHOWN_NUMBER = re.compile(r"([+-]?)([0-9][0-9,]*)(?:\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?")


def shown_number(text):
    """A formatted number as (value, tolerance), or None."""
    t = text.replace("\u00a0", "").replace("\u202f", "").replace(" ", "")
    t = re.sub(r"^[^0-9+\-.]+|[^0-9%.]+$", "", t)  # currency and unit signs
    percent = t.endswith("%")
    if percent:
        t = t[:-1]
    m = SHOWN_NUMBER.fullmatch(t)
    if not m:
        return None
    digits = m.group(2).replace(",", "")
    decimals = m.group(3) or ""
    exponent = int(m.group(4) or 0)
    value = float(m.group(1) + digits + "." + (decimals or "0") + "e" + str(exponent))
    tolerance = 0.5 * 10.0 ** (exponent - len(decimals))
    if percent:
        value, tolerance = value / 100, tolerance / 100
    return value, tolerance * (1 + 1e-9)


def number_matches(want, field, shown):
    if shown:
        got = shown_number(field)
        return got is not None and abs(got[0] - want) <= got[1]
    if field.endswith("%"):
        # Percentages keep their format in the CSV, as dates do.
        got = shown_number(field)
        return got is not None and abs(got[0] - want) <= got[1]
    try:
        got = float(field)
    except ValueError:
        return False
    return got == want or got == float("%.15g" % want)


def compare_sheet(label, want, got, shown, only_listed):
    """The mismatches of one sheet, as lines of text."""
    out = []
    listed = set()
    for ref, value in want.items():
        at = parse_ref(ref)
        listed.add(at)
        field = got.get(at, "")
        if isinstance(value, bool) or not isinstance(value, (int, float, str)):
            raise Unreadable("%s!%s: expected a number or a text, not %r" % (label, ref, value))
        if isinstance(value, str):
            ok = field == value
        else:
            ok = number_matches(float(value), field, shown)
        if not ok:
            out.append("%s!%s: expected %r, LibreOffice has %r" % (label, ref, value, field))
    if not only_listed:
        for (r, c), field in sorted(got.items()):
            if (r, c) not in listed:
                out.append("%s!%s: expected nothing, LibreOffice has %r" % (label, ref_of(r, c), field))
    return out


def expectations(doc):
    """[(sheet name or None, {ref: value})]; None stands for the --sheet number."""
    if isinstance(doc, list):
        try:
            return [(s["name"], s.get("cells", {})) for s in doc]
        except (TypeError, KeyError, AttributeError):
            raise Unreadable("a list of sheets needs objects with a \"name\"")
    if isinstance(doc, dict) and doc and all(isinstance(v, dict) for v in doc.values()):
        return list(doc.items())
    if isinstance(doc, dict):
        return [(None, doc)]
    raise Unreadable("the expectation is neither an object nor a list of sheets")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--shown", action="store_true", help="compare the formatted text of the cells")
    p.add_argument("--only-listed", action="store_true", help="let cells that are not listed hold anything")
    p.add_argument("--sheet", type=int, default=1, help="the sheet of an expectation without sheet names")
    p.add_argument("workbook")
    p.add_argument("expected")
    a = p.parse_args(argv)
    try:
        with open(a.expected, encoding="utf-8") as f:
            sheets = expectations(json.load(f))
        workdir = tempfile.mkdtemp(prefix="lo-compare-csv-")
        try:
            stem = os.path.splitext(os.path.basename(a.workbook))[0]
            if sheets[0][0] is None:
                csvs = convert(a.workbook, workdir, a.shown, a.sheet)
                found = {None: csvs[0]}
            else:
                csvs = convert(a.workbook, workdir, a.shown, -1)
                found = {name: os.path.join(workdir, "%s-%s.csv" % (stem, name)) for name, _ in sheets}
            problems = []
            for name, want in sheets:
                label = name if name is not None else "sheet %d" % a.sheet
                if not os.path.exists(found[name]):
                    raise Unreadable("LibreOffice wrote no sheet %r (wrote %s)" %
                                     (name, ", ".join(os.path.basename(c) for c in csvs)))
                problems += compare_sheet(label, want, read_csv(found[name]), a.shown, a.only_listed)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
    except (Unreadable, OSError, ValueError, subprocess.TimeoutExpired) as e:
        print("lo_compare: %s" % e, file=sys.stderr)
        return 2
    for line in problems:
        print("lo_compare: " + line, file=sys.stderr)
    if problems:
        return 1
    print("lo_compare: %s: %d cells on %d sheets as expected" %
          (a.workbook, sum(len(w) for _, w in sheets), len(sheets)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
