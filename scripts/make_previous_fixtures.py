#!/usr/bin/python3
"""Writes the test workbooks of the previous edition with XlsxWriter.

A third-party writer, so that the import's tests do not read only what our
own writer writes. The cells follow the old workbook's places; the test
(src/store/previous_edition_test.cc) checks what each one becomes.

Usage: make_previous_fixtures.py [out folder]   (default src/store/testdata/previous)
"""
import os
import sys

import xlsxwriter

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "src", "store", "testdata", "previous")
VBA = os.path.join(ROOT, "src", "xlsx", "testdata", "vba", "xlsxwriter.bin")
# A macro project with the login form and module, as our test writer makes it
# (cfb-samples; olefile reads it, see src/xlsx/CMakeLists.txt).
LOGIN_VBA = os.path.join(ROOT, "fuzz", "corpus", "cfb", "login_v3.bin")


def book(name, sheets, vba=None):
    wb = xlsxwriter.Workbook(os.path.join(OUT, name))
    # Fixed document times keep the files the same from one run to the next.
    wb.set_properties({"created": __import__("datetime").datetime(2024, 3, 5)})
    out = {s: wb.add_worksheet(s) for s in sheets}
    if vba:
        wb.add_vba_project(vba)
    return wb, out


def minimal():
    wb, _ = book("minimal.xlsm", ["Main", "Codes", "FM"])
    wb.close()


def not_zarn():
    wb, s = book("not_zarn.xlsx", ["Main", "Codes"])
    s["Main"].write("A1", "no FM sheet")
    wb.close()


def login():
    """The login form names the registered mill and the login module its user."""
    wb, _ = book("login.xlsm", ["Main", "Codes", "FM"], vba=LOGIN_VBA)
    wb.close()


def damaged_macro():
    """A macro project that is no compound file, and cells of every wrong kind."""
    junk = os.path.join(OUT, "junk.bin")
    with open(junk, "wb") as f:
        f.write(b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x00" * 200)
    wb, s = book("damaged_macro.xlsm", ["Main", "Codes", "FM"])
    wb.add_vba_project(junk)
    s["Main"].write_formula("AF40", "=1/0", None, "#DIV/0!")
    s["Main"].write_boolean("B30", True)
    s["Codes"].write_boolean("B7", False)
    fm = s["FM"]
    fm.write("C4", "Starter")
    fm.write_formula("C3", "=1/0", None, "#DIV/0!")  # a rate that is an error
    fm.write_boolean("C7", True)                      # a limit that is a boolean
    fm.write("D7", "40 kg")                           # and one that is other text
    fm.write("C8", " 12.5 ")                          # a number as text
    wb.close()
    os.remove(junk)


def full():
    names = ["Main", "Codes", "FM", "IDB", "PC", "SSR", "Formula", "Print", "PrintAnal", "FI", "Comparison",
             "SM", "IC", "Sheet", "F", "CP1", "CP3", "FM3", "F3", "FI3", "SM3"]
    wb, s = book("full.xlsm", names, vba=VBA)
    wb.define_name("ZARNCurrency", '="eur|\u20ac"')
    m = s["Main"]
    m.write("AF40", "  C:\\Mill\\Store ")
    m.write("AF38", "C:\\Mill\\Backup")
    m.write("J5", "mill pass")
    m.write("A40", 1)          # ingredients
    m.write("A42", 1)          # a row without a screen
    m.write_boolean("A45", True)  # feedstore, the last flagged
    for slot in range(1, 6):
        m.write(f"AB{slot + 29}", f"Profile {slot}")
        m.write(f"B{slot + 29}", f"Plant {slot}")
    m.write("AC31", 1)
    m.write("AC33", "1")       # a text reading as 1
    m.write("C31", 1)          # plant 2 is current

    c = s["Codes"]
    c.write("B3", "exported 01-03-2024")
    c.write("B7", "Maize")
    c.write("B8", " Soybean Meal ")
    c.write("B156", "Premix")  # code 150
    c.write("D6", "DM")
    c.write("E6", "ME")
    c.write("F6", "CP")
    c.write("G6", "Ca")
    # Values of the active profile (4).
    c.write("D7", 88)
    c.write("E7", "12.5")
    c.write("F7", "abc")
    c.write_boolean("G7", True)
    # Price list 1 of the current plant, and the codes above 100 of every plant.
    c.write("DH5", 1)
    c.write("DH6", "Quote A")
    c.write("DH7", 250)
    c.write("DZ7", "3/15/2023")
    c.write("DH8", 300)
    c.write("DZ8", "15/03/2023")
    c.write("DH156", 99)
    c.write("DZ156", 45000)

    s["CP1"].write("D7", 90)
    cp3 = s["CP3"]
    cp3.write("DH6", "Plant 3 quote")
    cp3.write("DH7", 111)
    cp3.write("DH156", 11)     # not read: codes above 100 come from Codes

    idb = s["IDB"]
    idb.write("L9", 7.9)       # code 7, the fraction dropped
    idb.write("N9", "Minerals")
    idb.write("O9", "%")
    idb.write("P9", 3)
    idb.write("L10", 101)      # beyond the codes
    idb.write("N10", "Lost")
    idb.write("AF7", 2)
    idb.write("AH7", 5)
    idb.write("AH1", " Custom ")
    idb.write("AH2", "ALPHABETICALLY")
    idb.write("AL7", 1)
    idb.write("AT7", 1)

    pc = s["PC"]
    pc.write("AD7", 0.17)
    pc.write("H7", 5)
    pc.write("K7", 3.5)
    pc.write("E30", 1)
    pc.write("CN21", 2)
    pc.write("CN30", 17)

    s["SSR"].write("AS12", " by Codes ")
    s["Formula"].write("AW1", " 0.5 ")
    pr = s["Print"]
    pr.write("W9", 1)
    pr.write("W10", 1)
    pr.write("W12", 1)
    pr.write("BE8", 45000)
    pa = s["PrintAnal"]
    pa.write("W8", 1)
    pa.write("AF67", 1)

    fi = s["FI"]
    fi.write("AQ1", " search ")
    fi.write("AL4", " Mar ")
    fi.write("AL5", "  broiler")
    fi.write("AL1", 2024)
    fi.write("C7", 1)          # model 1 selects ingredient 1
    fi.write("BC13", 1)        # model 1 selects nutrient 7
    fi.write("AG8", 1)         # the default selection holds ingredient 2
    fi.write("CG10", 1)        # and nutrient 4

    cmp = s["Comparison"]
    cmp.write("E40", 1000)
    cmp.write("A9", 5)
    cmp.write("A10", 2.5)
    cmp.write("A11", -3)
    cmp.write("A12", 7)

    sm = s["SM"]
    sm.write("FW2", 2000)
    sm.write("B48", 100)
    sm.write("DU7", 25)
    sm.write("DU156", 7)
    sm.write("B111", "Broiler\u00bbsummer\u00bb15-12-2026\u00bbP2R1.xlsx")
    sm.write("A8", 1)
    sm.write("C8", 60.5)
    sm.write("A9", 0)          # not a code
    sm.write("A208", 2.7)
    sm.write("C208", "x")      # a rate that does not read
    sm.write("C71", 0.4)
    sm.write("C112", "Layer\u00bbwinter\u00bb01-01-2026\u00bbP2.xlsx")  # slot 2, from the analysis store
    sm.write("D112", "02-01-2026")
    sm.write("E112", "Formulation Store")

    s["IC"].write("V2", 1)
    s["Sheet"].write("AJ3", 1)

    fm = s["FM"]
    fm.write("C3", 5000)
    fm.write("C4", "Broiler")
    fm.write("D4", "BR1")
    fm.write("C7", 10)
    fm.write("D7", 40)
    fm.write("D8", 12)
    fm.write("C110", "Ca")
    fm.write("D110", "P")
    fm.write("C126", 2)
    fm.write("D126", 2)
    fm.write("C141", 1)
    fm.write("D127", 2)        # a row with only a relation of 2: kept
    fm.write("D128", 3)        # only a relation of 3: dropped
    fm.write("E4", "Layer")    # slot 2 with only a name
    fm.write("G3", "abc")      # slot 3 with nothing that reads

    f = s["F"]
    f.write("C13", 0.9)
    f.write("D110", 50)
    f.write("D137", 50)
    f.write("B110", 100)
    f.write("B136", 2000)
    f.write("CB7", "15-12-2026 10:00")
    f.write_formula("CB8", "=1/0", None, "#DIV/0!")

    fm3 = s["FM3"]
    fm3.write("C4", "Plant 3 model")
    s["SM3"].write("DU7", 9)
    s["SM3"].write("DU156", 1)  # codes above 100 come from SM
    wb.close()


def main():
    os.makedirs(OUT, exist_ok=True)
    minimal()
    not_zarn()
    damaged_macro()
    login()
    full()


if __name__ == "__main__":
    main()
