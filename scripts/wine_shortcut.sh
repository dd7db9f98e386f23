#!/usr/bin/env bash
# The desktop shortcut of the Windows program under wine, made and read by
# the real Shell Link object: POST /api/shortcut from the program and from a
# copy of it in another folder, on the Desktop of a wine prefix whose home
# folder is temporary (the user's own Desktop is never touched). Checks the
# answers and the .lnk files: made, made again, another program's shortcut
# asked about and left alone, KEEP BOTH, REPLACE, all numbered names taken, a
# damaged shortcut, and a missing Desktop.
# Usage: wine_shortcut.sh <zarn.exe>
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <zarn.exe>" >&2; exit 2; }
exe=$(realpath "$1")
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
tmp=$(mktemp -d)
declare -A PID BASE TOKEN
cleanup() {
  for p in "${PID[@]}"; do kill "$p" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for who in "${!PID[@]}"; do cat "$tmp/$who/err" >&2 2>/dev/null || true; done
  exit 1
}

# The prefix and its home folder live in the temporary folder; the Desktop
# exists before the prefix is made, so that wine links its Desktop to it.
# winemenubuilder would copy every new shortcut onto the Desktop as a
# launcher of its own: it is turned off.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME"
"$wine" cmd /c exit >/dev/null 2>&1 || true

winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# start <who> <exe>: starts a program in serve mode on a data folder of its own.
start() {
  local who=$1 prog=$2 dir="$tmp/$1" addr=""
  mkdir -p "$dir/ZARN DATA"
  "$wine" "$prog" -serve 127.0.0.1:0 -data "$(winpath "$dir/ZARN DATA")\\ZARN Data.zarn" >"$dir/out" 2>"$dir/err" &
  PID[$who]=$!
  for _ in $(seq 300); do
    addr=$(head -n1 "$dir/out" 2>/dev/null | tr -d '\r' || true)
    [ -n "$addr" ] && break
    kill -0 "${PID[$who]}" 2>/dev/null || fail "$who ended early"
    sleep 0.1
  done
  [[ "$addr" =~ ^(http://127\.0\.0\.1:[0-9]+)/\?t=([0-9a-f]{32})$ ]] || fail "$who: address line '$addr'"
  BASE[$who]=${BASH_REMATCH[1]}
  TOKEN[$who]=${BASH_REMATCH[2]}
}

# quit <who>: POST /api/quit, then the process must end by itself.
quit() {
  local who=$1 body
  body=$(curl -s -X POST -H "X-ZARN-Token: ${TOKEN[$who]}" "${BASE[$who]}/api/quit")
  [[ "$body" == '{"ok":true,"data":null}' ]] || fail "$who: quit answered $body"
  for _ in $(seq 150); do
    kill -0 "${PID[$who]}" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "${PID[$who]}" 2>/dev/null && fail "$who did not end after quit"
  wait "${PID[$who]}" || fail "$who ended with status $?"
  unset "PID[$who]"
}

# shortcut <who> <mode>: the envelope of POST /api/shortcut.
shortcut() {
  curl -s -X POST -H "X-ZARN-Token: ${TOKEN[$1]}" --data "{\"mode\":\"$2\"}" "${BASE[$1]}/api/shortcut"
}

# expect <envelope> <what> <python condition> [value...]: the condition holds
# with e the envelope, d its data (or {}) and a the values.
expect() {
  local env=$1 what=$2 cond=$3
  shift 3
  python3 - "$env" "$cond" "$@" <<'EOF' || fail "$what: $env"
import json, sys
e = json.loads(sys.argv[1])
d = e.get("data") or {}
a = sys.argv[3:]
sys.exit(0 if eval(sys.argv[2]) else 1)
EOF
}

# Snapshot of the Desktop's files and their bytes, to prove nothing was written.
snapshot() { (cd "$desktop" && find . -type f -print0 | sort -z | xargs -0r md5sum); }

# A is the program as built; B is a copy of it in another folder (with a
# space in its name), so that each one's shortcut opens something else for
# the other.
mkdir -p "$tmp/other folder"
cp "$exe" "$tmp/other folder/zarn.exe"
progA=$(winpath "$exe")
progB=$(winpath "$tmp/other folder/zarn.exe")
start A "$exe"
start B "$tmp/other folder/zarn.exe"

# Made.
r=$(shortcut A "")
expect "$r" "made" 'e["ok"] and d["done"] is True and d["name"] == "zarn" and d["path"].lower().endswith("\\desktop\\zarn.lnk") and set(d) == {"done", "name", "path"}'
link=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["data"]["path"])' "$r")
desktop=$(dirname "$(unixpath "$link")")
[ -f "$desktop/zarn.lnk" ] || fail "no zarn.lnk in $desktop"
# The shell link's header and strings (MS-SHLLINK): a description, a working
# folder and an icon location, icon index 0; the strings in UTF-16.
python3 - "$desktop/zarn.lnk" "$progA" <<'EOF' || fail "zarn.lnk: not the shell link that was asked for"
import struct, sys
b = open(sys.argv[1], "rb").read()
prog = sys.argv[2]
size, = struct.unpack_from("<I", b, 0)
flags, = struct.unpack_from("<I", b, 20)
icon, = struct.unpack_from("<i", b, 56)
want = 0x04 | 0x10 | 0x40 | 0x80  # HasName, HasWorkingDir, HasIconLocation, IsUnicode
u = lambda s: s.encode("utf-16-le")
ok = (size == 0x4C and flags & want == want and icon == 0 and u("ZARN - least-cost feed formulation") in b
      and u(prog.rsplit("\\", 1)[0]) in b and u(prog) in b)
sys.exit(0 if ok else 1)
EOF
real=$(realpath "$desktop")
echo "wine shortcut: the Desktop is $link ($real)"

# Made again.
r=$(shortcut A "")
expect "$r" "made again" 'e["ok"] and d["done"] is True and d.get("updated") is True and d["name"] == "zarn"'

# The copy asks for its shortcut: the first one opens something else.
before=$(snapshot)
r=$(shortcut B "")
expect "$r" "another program's shortcut" \
  'e["ok"] and d["done"] is False and d.get("exists") is True and d["name"] == "zarn" and d["target"].lower() == a[0].lower()' "$progA"
[ "$(snapshot)" = "$before" ] || fail "the answer exists wrote on the Desktop"

# KEEP BOTH.
r=$(shortcut B both)
expect "$r" "both" 'e["ok"] and d["done"] is True and d["name"] == "zarn (2)" and d["path"].lower().endswith("\\zarn (2).lnk") and not d.get("updated")'
[ -f "$desktop/zarn (2).lnk" ] || fail "no zarn (2).lnk"
r=$(shortcut B both)
expect "$r" "both again" 'e["ok"] and d["name"] == "zarn (2)" and d.get("updated") is True'

# REPLACE: the copy's shortcut takes the name, which the first program then
# finds opening something else.
r=$(shortcut B replace)
expect "$r" "replace" 'e["ok"] and d["done"] is True and d["name"] == "zarn" and not d.get("updated") and not d.get("exists")'
r=$(shortcut A "")
expect "$r" "after replace" 'e["ok"] and d.get("exists") is True and d["target"].lower() == a[0].lower()' "$progB"

# Every numbered name taken by a shortcut of another program (the copy).
for n in $(seq 2 99); do cp "$desktop/zarn.lnk" "$desktop/zarn ($n).lnk"; done
before=$(snapshot)
r=$(shortcut A both)
expect "$r" "too many" \
  'e["ok"] is False and e.get("message") == "The shortcut could not be made on the Desktop:\nthere are too many shortcuts of this name on the Desktop"'
[ "$(snapshot)" = "$before" ] || fail "too many: something was written"
rm -f "$desktop"/zarn\ \(*\).lnk

# A damaged shortcut opens nothing known; it is asked about, not touched.
head -c 300 /dev/urandom >"$desktop/zarn.lnk"
before=$(snapshot)
r=$(shortcut A "")
expect "$r" "damaged" 'e["ok"] and d["done"] is False and d.get("exists") is True and "target" not in d'
[ "$(snapshot)" = "$before" ] || fail "damaged: something was written"
r=$(shortcut A replace)
expect "$r" "damaged, replaced" 'e["ok"] and d["done"] is True'
r=$(shortcut A "")
expect "$r" "damaged, replaced, again" 'e["ok"] and d.get("updated") is True'

# No Desktop.
rm -rf "$real"
r=$(shortcut A "")
expect "$r" "no Desktop" \
  'e["ok"] is False and e.get("message", "").startswith("The shortcut could not be made on the Desktop:\nthe Desktop folder was not found (")'
[ ! -e "$real" ] || fail "no Desktop: the Desktop was made again"
[ -z "$(find "$tmp" -name '*.lnk' -newer "$tmp/A/out" 2>/dev/null)" ] || fail "no Desktop: a shortcut was written"
echo "wine shortcut: $(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["message"].splitlines()[1])' "$r")"

quit A
quit B
echo "wine shortcut: ok"
