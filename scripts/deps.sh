#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Usage: scripts/deps.sh [build|test|windows|e2e]...
set -euo pipefail

want=(cmake ninja-build g++ libboost-dev nlohmann-json3-dev zlib1g-dev libgcrypt20-dev)
for what in "$@"; do
  case "$what" in
    build) ;;
    # olefile checks our compound files; the two macro projects of
    # src/xlsx/testdata/vba come from the other two.
    test) want+=(libgtest-dev libgmock-dev libglpk-dev libreoffice-calc-nogui poppler-utils
                 python3-olefile python3-xlsxwriter libexcel-writer-xlsx-perl) ;;
    bench) want+=(libbenchmark-dev libglpk-dev coinor-libclp-dev) ;;
    # NSIS makes the installer; the shortcuts are checked under wine.
    windows) want+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev libgcrypt-mingw-w64-dev wine64 nsis) ;;
    e2e)
      # The program's own window is tried on a virtual X display.
      want+=(chromium xvfb xdotool imagemagick)
      # Node may come from elsewhere than Debian (its own packages carry npm);
      # only a missing command asks for the Debian packages.
      command -v node >/dev/null || want+=(nodejs)
      command -v npm >/dev/null || want+=(npm)
      ;;
    *) echo "deps.sh: unknown group $what" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
