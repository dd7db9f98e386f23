#!/usr/bin/env bash
# Tries the Windows installer under wine, in a prefix and home folder of its
# own, from Linux:
#  1. a silent install: the program and its uninstaller in the user's
#     AppData\Local\Programs\ZARN, the program's icon group 2 and version,
#     the Start-menu entry (target and working folder), the uninstall key with
#     its values, no Desktop shortcut;
#  2. the installed program started from there in serve mode with its default
#     data path, which for an installed program is Documents\ZARN: ping,
#     starter data, quit, nothing written beside the program; then the
#     administrator file that an installation puts beside the program;
#  3. a silent update with /DESKTOP: the Desktop shortcut, the data unchanged;
#  4. a silent uninstall: the program, uninstaller, Start-menu entry, Desktop
#     shortcut and uninstall key gone, every file and folder of the data (in
#     Documents\ZARN, and the administrator file) kept as it was, the
#     program's folder with the administrator file;
#  5. an install into another folder (/D=) and its uninstall: the folder is
#     gone, and a Desktop "ZARN.lnk" that the installer did not make is kept.
# Prints the installer's size and the time the whole run took.
# Usage: wine_installer.sh <ZARN Setup.exe>
set -euo pipefail
setup=$(realpath "$1")
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
tmp=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  WINEPREFIX="$tmp/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$tmp/err" >&2 2>/dev/null || true; exit 1; }

t0=$(date +%s)
# Wine links its user's Desktop and Documents to the home folder; the
# menu builder would write Linux menu entries for the Start-menu entry.
export HOME="$tmp/home" WINEPREFIX="$tmp/prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
"$wine" cmd /c exit >/dev/null 2>&1 || true

user=""
for d in "$WINEPREFIX"/drive_c/users/*/; do
  d=$(basename "$d")
  [ "$d" = Public ] || user=$d
done
[ -n "$user" ] || fail "no user folder in the wine prefix"
profile="$WINEPREFIX/drive_c/users/$user"
programs="$profile/AppData/Local/Programs"
dir="$programs/ZARN"
menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ZARN.lnk"
desktop="$profile/Desktop/ZARN.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZARN'

# The Windows path of a path inside the prefix's drive C.
winpath() { echo "C:${1#"$WINEPREFIX/drive_c"}" | tr / '\\'; }

run_setup() {
  "$wine" "$setup" "$@" >"$tmp/err" 2>&1 || fail "ZARN Setup $* ended with status $?"
}

# $1: the installation folder.
run_uninstall() {
  "$wine" "$1/Uninstall.exe" /S >"$tmp/err" 2>&1 || fail "the uninstaller ended with status $?"
  # It goes on in a copy of itself and returns at once: wait for every
  # process of the prefix to end.
  timeout 120 wineserver -w || fail "the uninstaller did not end"
}

# The data of the uninstall value $1, empty when there is none.
regvalue() {
  { "$wine" reg query "$key" /v "$1" 2>/dev/null || true; } | tr -d '\r' |
    sed -n "s/^ *$1 \{4\}REG_[A-Z_]* \{4\}//p"
}

# A shortcut's target, working folder and icon index, tab-separated.
shortcut() {
  python3 - "$1" <<'EOF'
import struct, sys
b = open(sys.argv[1], "rb").read()
flags, = struct.unpack_from("<I", b, 20)
icon, = struct.unpack_from("<i", b, 56)
pos = 76
if flags & 0x1:  # item list
    pos += 2 + struct.unpack_from("<H", b, pos)[0]
target = ""
if flags & 0x2:  # link info: local base path and common suffix
    size, _, _, _, base, _, suffix = struct.unpack_from("<7I", b, pos)
    cstr = lambda at: b[at:b.index(b"\0", at)].decode("latin-1")
    target = cstr(pos + base) + cstr(pos + suffix)
    pos += size
strings = {}
wide = flags & 0x80
for bit in (0x4, 0x8, 0x10, 0x20, 0x40):  # name, relative path, working folder, arguments, icon
    if flags & bit:
        n = struct.unpack_from("<H", b, pos)[0] * (2 if wide else 1)
        # Wine counts the terminating zero in; Windows does not.
        strings[bit] = b[pos + 2:pos + 2 + n].decode("utf-16-le" if wide else "latin-1").rstrip("\0")
        pos += 2 + n
print(target, strings.get(0x10, ""), icon, sep="\t")
EOF
}

# Every file (with its digest) and folder under the user's Programs folder
# but the two files of the program, and under Documents\ZARN.
data_files() {
  (cd "$profile" && find -L "AppData/Local/Programs" "Documents/ZARN" -mindepth 1 \
    ! -path AppData/Local/Programs/ZARN/zarn.exe ! -path AppData/Local/Programs/ZARN/Uninstall.exe -printf '%y %p\n' |
    sort | while read -r kind path; do
      if [ "$kind" = f ]; then echo "$path $(md5sum <"$path" | cut -d' ' -f1)"; else echo "$path/"; fi
    done)
}

# 1. A silent install.
run_setup /S
[ -f "$dir/zarn.exe" ] || fail "no zarn.exe in $(winpath "$dir")"
[ -f "$dir/Uninstall.exe" ] || fail "no Uninstall.exe in $(winpath "$dir")"
[ -f "$menu" ] || fail "no Start-menu entry"
want="$(winpath "$dir/zarn.exe")	$(winpath "$dir")	0"
[ "$(shortcut "$menu")" = "$want" ] || fail "Start-menu entry: '$(shortcut "$menu")', want '$want'"
[ ! -e "$desktop" ] || fail "a Desktop shortcut without /DESKTOP"
exe=$(winpath "$dir/zarn.exe")
uninstaller=$(winpath "$dir/Uninstall.exe")
while IFS='|' read -r name value; do
  [ "$(regvalue "$name")" = "$value" ] || fail "uninstall value $name: '$(regvalue "$name")', want '$value'"
done <<EOF
DisplayName|ZARN
DisplayIcon|$exe,0
UninstallString|"$uninstaller"
QuietUninstallString|"$uninstaller" /S
InstallLocation|$(winpath "$dir")
NoModify|0x1
NoRepair|0x1
DesktopShortcut|
EOF
# The program's resources, type and name: one icon group, number 2 (so also
# the first icon, index 0, of shortcuts), and one version.
resources=$(x86_64-w64-mingw32-objdump -x "$dir/zarn.exe" | awk '
  $2 == "Entry:" && /^[0-9a-f]+   E/ { type = $4 }
  $2 == "Entry:" && /^[0-9a-f]+     E/ { print type, $4 }')
[ "$(echo "$resources" | grep '^0x00000e,')" = "0x00000e, 0x000002," ] ||
  fail "the program's icon groups are not just number 2: $(echo "$resources" | grep '^0x00000e,')"
[ "$(echo "$resources" | grep -c '^0x000010,')" = 1 ] || fail "the program has no version resource"
kib=$(regvalue EstimatedSize)
[ -n "$kib" ] && [ $((kib)) -ge $(($(stat -c %s "$dir/zarn.exe") / 1024)) ] ||
  fail "EstimatedSize '$kib' is less than the program"

# 2. The installed program, with its data in the documents.
"$wine" "$dir/zarn.exe" -serve 127.0.0.1:0 >"$tmp/out" 2>"$tmp/err" &
pid=$!
addr=""
for _ in $(seq 300); do
  addr=$(head -n1 "$tmp/out" 2>/dev/null | tr -d '\r' || true)
  [ -n "$addr" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the installed zarn.exe ended early"
  sleep 0.1
done
[[ "$addr" =~ ^http://127\.0\.0\.1:([0-9]+)/\?t=([0-9a-f]{32})$ ]] || fail "address line: '$addr'"
base="http://127.0.0.1:${BASH_REMATCH[1]}"
auth="X-ZARN-Token: ${BASH_REMATCH[2]}"
body=""
for _ in $(seq 100); do
  body=$(curl -s -X POST -H "$auth" "$base/api/ping" || true)
  [ -n "$body" ] && break
  sleep 0.1
done
[[ "$body" == '{"ok":true,'* ]] || fail "ping: $body"
# The starter data, so that the data file and its folders are made.
body=$(curl -s -X POST -H "$auth" "$base/api/starter")
[[ "$body" == '{"ok":true,'* ]] || fail "starter: $body"
body=$(curl -s -X POST -H "$auth" "$base/api/quit")
[[ "$body" == '{"ok":true,'* ]] || fail "quit: $body"
for _ in $(seq 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the installed zarn.exe did not end after quit"
set +e; wait "$pid"; status=$?; set -e
pid=""
[ "$status" = 0 ] || fail "the installed zarn.exe ended with status $status"
[ -f "$profile/Documents/ZARN/ZARN DATA/ZARN Data.zarn" ] || fail "no data file in Documents\\ZARN\\ZARN DATA"
[ -d "$profile/Documents/ZARN/FEED STORE" ] || fail "no FEED STORE in Documents\\ZARN"
[ "$(ls "$dir" | tr '\n' ' ')" = "Uninstall.exe zarn.exe " ] || fail "written beside the program: $(ls "$dir")"
# What an installation keeps beside the program: the administrator settings.
echo '{"salt": "00", "key": "00"}' >"$dir/ZARN Admin.json"
timeout 60 wineserver -w || true
data=$(data_files)

# 3. An update, now with the Desktop shortcut.
run_setup /S /DESKTOP
[ -f "$desktop" ] || fail "no Desktop shortcut with /DESKTOP"
[ "$(shortcut "$desktop")" = "$want" ] || fail "Desktop shortcut: '$(shortcut "$desktop")', want '$want'"
[ "$(regvalue DesktopShortcut)" = 0x1 ] || fail "the Desktop shortcut is not noted in the uninstall key"
[ "$(data_files)" = "$data" ] || fail "the update changed the data: $(diff <(echo "$data") <(data_files))"

# 4. The uninstall keeps the data.
run_uninstall "$dir"
for f in "$dir/zarn.exe" "$dir/Uninstall.exe" "$menu" "$desktop"; do
  [ ! -e "$f" ] || fail "left by the uninstaller: $(winpath "$f")"
done
[ -z "$(regvalue DisplayName)" ] || fail "the uninstall key is still there"
[ "$(data_files)" = "$data" ] || fail "the uninstall changed the data: $(diff <(echo "$data") <(data_files))"

# 5. Another folder, no data, and a Desktop shortcut of the user's own.
other="$WINEPREFIX/drive_c/MillApps/ZARN"
run_setup /S "/D=$(winpath "$other")"
[ -f "$other/zarn.exe" ] || fail "/D= did not install into $(winpath "$other")"
[ "$(regvalue InstallLocation)" = "$(winpath "$other")" ] || fail "InstallLocation with /D=: '$(regvalue InstallLocation)'"
echo "the user's own" >"$desktop"
run_uninstall "$other"
[ ! -e "$other" ] || fail "the uninstaller left the empty folder $(winpath "$other")"
[ "$(cat "$desktop")" = "the user's own" ] || fail "the uninstaller removed a Desktop shortcut it did not make"
[ -z "$(regvalue DisplayName)" ] || fail "the uninstall key is still there after the second uninstall"

echo "wine installer: $(stat -c %s "$setup") bytes in $1, checked in $(($(date +%s) - t0)) s"
echo "wine installer: ok"
