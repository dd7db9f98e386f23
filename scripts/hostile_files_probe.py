#!/usr/bin/env python3
"""Gives a running program hostile files and says how it held.

Starts the program in serve mode on a temporary data folder with the starter
data, then hands the routes that read a file these files:
  - a workbook of a few kilobytes whose one shared string of 10 MiB is used by
    150 and by 1,000 cells of the ration sheet (and of the analysis sheet);
  - a FIFO named like a workbook in the Feed Store;
  - /dev/zero and /dev/urandom to the database's import.
Meanwhile a second client pings the program a few times a second. Prints, per
file and route, the answer and how long it took, the program's peak memory,
and the pings answered and the slowest of them.

Usage: hostile_files_probe.py <zarn binary>
"""
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zipfile

STARTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "starter.json")


def bomb(path, sheet, cells, string_bytes=10 << 20):
    """A package whose one shared string is used by every cell of one row."""
    rels = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
            'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
            '2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    book = ('<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            f'<sheet name="{sheet}" sheetId="1" r:id="rId1"/></sheets></workbook>')
    sst = '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>' + \
        'a' * string_bytes + '</t></si></sst>'

    def col(n):
        s = ""
        while n:
            n, r = divmod(n - 1, 26)
            s = chr(65 + r) + s
        return s
    rows = "".join(f'<c r="{col(c % 1000 + 1)}{c // 1000 + 1}" t="s"><v>0</v></c>' for c in range(cells))
    sheet_xml = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                 f'<row r="1">{rows}</row></sheetData></worksheet>')
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("xl/workbook.xml", book)
        z.writestr("xl/_rels/workbook.xml.rels", rels)
        z.writestr("xl/sharedStrings.xml", sst)
        z.writestr("xl/worksheets/sheet1.xml", sheet_xml)
    with open(path, "wb") as f:
        f.write(buf.getvalue())
    return len(buf.getvalue())


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary = sys.argv[1]
    tmp = tempfile.mkdtemp()
    data = os.path.join(tmp, "mill", "ZARN DATA", "ZARN Data.zarn")
    out = open(os.path.join(tmp, "out"), "w+")
    proc = subprocess.Popen([binary, "-serve", "127.0.0.1:0", "-data", data], stdout=out,
                            stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            out.seek(0)
            line = out.readline().strip()
            if line:
                break
            time.sleep(0.1)
        m = re.match(r"^(http://127\.0\.0\.1:\d+/)\?t=([0-9a-f]+)$", line)
        if not m:
            sys.exit(f"no address printed: {line!r}")
        base, token = m.group(1), m.group(2)

        def call(path, body=None, timeout=60):
            req = urllib.request.Request(base + "api/" + path, method="POST" if body is not None else "GET",
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"X-ZARN-Token": token, "Content-Type": "application/json"})
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read())

        settings = json.load(open(STARTER))["settings"]
        assert call("starter", {})["ok"]
        assert call("login", {"user": settings["loginUser"], "password": settings["password"]})["ok"]
        assert call("home/db-lock", {"password": settings["password"]})["ok"]
        store = os.path.join(tmp, "store")
        os.mkdir(store)
        assert call("folder", {"which": "feedStore", "path": store})["ok"]

        files = {}
        for cells in (150, 1000):
            for kind, sheet in (("ration", "Formula"), ("analysis", "Analysis")):
                name = f"bomb {cells} {kind}.xlsx"
                files[name] = (kind, bomb(os.path.join(store, name), sheet, cells))
        os.mkfifo(os.path.join(store, "fifo.xlsx"))

        pings = {"sent": 0, "answered": 0, "slowest": 0.0}
        stop = threading.Event()

        def pinger():
            while not stop.is_set():
                t = time.monotonic()
                pings["sent"] += 1
                try:
                    if call("ping", {}, timeout=5).get("ok"):
                        pings["answered"] += 1
                except Exception:
                    pass
                pings["slowest"] = max(pings["slowest"], time.monotonic() - t)
                time.sleep(0.2)
        th = threading.Thread(target=pinger)
        th.start()

        rows = []

        def probe(what, path, body):
            t = time.monotonic()
            try:
                r = call(path, body) if body is not None else call(path)
                answer = "ok" if r.get("ok") else (r.get("message") or r.get("error") or "")
            except Exception as e:  # the program gave no answer in time, or went away
                answer = f"NO ANSWER ({e})"
            rows.append((what, path, time.monotonic() - t, answer, peak_kib(proc.pid)))

        routes = [
            ("store/preview?kind={kind}&file={file}", None),
            ("store/open", lambda kind, f: {"kind": kind, "file": f}),
            ("stock/load", lambda kind, f: {"slot": 1, "kind": kind, "file": f}),
            ("comparison/load", lambda kind, f: {"n": 1, "kind": kind, "file": f}),
        ]
        targets = [(name, kind, size) for name, (kind, size) in files.items()]
        targets.append(("fifo.xlsx", "ration", 0))
        for name, kind, size in targets:
            for path, body in routes:
                if body is None:
                    q = urllib.parse.quote
                    probe(f"{name} ({size} B)", path.format(kind=kind, file=q(name)), None)
                else:
                    probe(f"{name} ({size} B)", path, body(kind, name))
        for dev in ("/dev/zero", "/dev/urandom"):
            probe(dev, "db/import/sheets", {"path": dev})
            probe(dev, "db/import", {"path": dev, "sheet": "PROFILE", "nutRange": "D6:CV6", "ingRange": "B7:B206"})

        stop.set()
        th.join()
        alive = proc.poll() is None
        for what, path, secs, answer, peak in rows:
            print(f"{what:34} {path.split('?')[0]:18} {secs * 1000:8.0f} ms  peak {peak / 1024:7.0f} MiB  "
                  f"{answer.splitlines()[0] if answer else ''}")
        print(f"slowest answer: {max(r[2] for r in rows) * 1000:.0f} ms; peak memory of the program: "
              f"{peak_kib(proc.pid) / 1024 if alive else 0:.0f} MiB; program still running: {alive}")
        print(f"pings: {pings['answered']} of {pings['sent']} answered, slowest {pings['slowest'] * 1000:.0f} ms")
        failed = [r for r in rows if r[3].startswith("NO ANSWER") or r[3] == "ok" or r[2] > 1.0]
        if failed or not alive or pings["answered"] != pings["sent"]:
            print("FAIL: a hostile file was taken, an answer took over a second, a ping went unanswered, "
                  "or the program ended")
            return 1
        return 0
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    import urllib.parse
    sys.exit(main())
