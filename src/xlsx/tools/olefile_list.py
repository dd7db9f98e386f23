#!/usr/bin/env python3
"""Lists the entries of compound files as olefile reads them, in the format
of Listing in src/xlsx/cfb_testing.h: one line per entry, in directory order
(by stream id), the root left out:

    storage A/B
    stream A/B/name SIZE CRC32

Usage:
    olefile_list.py FILE            prints the listing of FILE
    olefile_list.py --check DIR...  compares the listing of every DIR/*.bin
                                    with DIR/*.entries beside it; exits 1 on
                                    the first difference
"""
import glob
import os
import sys
import zlib

import olefile


def escaped(name):
    out = []
    for byte in name.encode("utf-8"):
        if byte < 0x20 or byte == 0x7F or byte == 0x5C:
            out.append("\\x%02x" % byte)
        else:
            out.append(chr(byte))
    return "".join(out).encode("latin-1").decode("utf-8")


def listing(path):
    # The strictest check: anything olefile finds odd is an error.
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_POTENTIAL)
    rows = []

    def walk(entry, names):
        for kid in entry.kids:
            rows.append((kid.sid, names + [kid.name], kid))
            if kid.entry_type == olefile.STGTY_STORAGE:
                walk(kid, names + [kid.name])

    walk(ole.root, [])
    rows.sort(key=lambda row: row[0])
    lines = []
    for _, names, kid in rows:
        path_text = "/".join(escaped(n) for n in names)
        if kid.entry_type == olefile.STGTY_STREAM:
            data = ole.openstream(names).read()
            lines.append("stream %s %d %08x" % (path_text, kid.size, zlib.crc32(data) & 0xFFFFFFFF))
        else:
            lines.append("storage %s" % path_text)
    ole.close()
    return "".join(line + "\n" for line in lines)


def check(folders):
    count = 0
    for folder in folders:
        for path in sorted(glob.glob(os.path.join(folder, "*.bin"))):
            want_path = path[: -len(".bin")] + ".entries"
            with open(want_path, encoding="utf-8") as f:
                want = f.read()
            got = listing(path)
            if got != want:
                sys.stderr.write("%s: olefile lists\n%s\nbut %s says\n%s" % (path, got, want_path, want))
                return 1
            count += 1
    if count < 3:
        sys.stderr.write("only %d files to check\n" % count)
        return 1
    print("olefile lists %d compound files as expected" % count)
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "--check":
        return check(argv[1:])
    if len(argv) == 1:
        sys.stdout.write(listing(argv[0]))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
