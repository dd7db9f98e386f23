#!/usr/bin/env bash
# Cross-builds the Windows program (build/windows/app/zarn.exe); with
# "smoke", starts it under wine and checks it from outside; with "package",
# makes its per-user installer, "build/windows/ZARN Setup.exe", with NSIS
# (scripts/installer.nsi).
# Usage: scripts/windows.sh [smoke] [package]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build windows

build=build/windows
headers="$PWD/$build/include"
mkdir -p "$headers"
# Only the header-only libraries, never the host's whole /usr/include.
ln -sfn /usr/include/boost "$headers/boost"
ln -sfn /usr/include/nlohmann "$headers/nlohmann"

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZARN_TESTS=OFF -DZARN_CROSS_HEADERS="$headers" >/dev/null
start=$(date +%s)
cmake --build "$build" --target zarn -j"$(nproc)"
echo "windows build: $(( $(date +%s) - start )) s, $(stat -c %s "$build/app/zarn.exe") bytes in $build/app/zarn.exe"

if [ "${1:-}" = smoke ]; then
  scripts/wine_smoke.sh "$build/app/zarn.exe"
  scripts/wine_shortcut.sh "$build/app/zarn.exe"
  # The window, with a stand-in for Edge, which wine lacks.
  cmake --build "$build" --target edge_standin -j"$(nproc)"
  scripts/wine_window.sh "$build/app/zarn.exe" "$build/app/edge_standin.exe"
fi

if [[ " $* " == *" package "* ]]; then
  setup="$build/ZARN Setup.exe"
  makensis -V2 -DAPP_DIR="$PWD/$build/app" -DOUT_FILE="$PWD/$setup" scripts/installer.nsi
  echo "windows installer: $(stat -c %s "$setup") bytes in $setup"
fi
