#!/usr/bin/env bash
# Makes the Windows program's icon, app/zarn.ico, from the logo ui/img/zarn.svg:
# 16, 24, 32, 48 and 64 pixels as 32-bit images with alpha, 256 pixels as PNG.
# The icon is kept in the repository, so the build does not need these tools;
# re-run this script when the logo changes and keep the new icon with it.
# Needs rsvg-convert (Debian package librsvg2-bin) and icotool (icoutils).
# Usage: scripts/make_icon.sh
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null ||
    { echo "make_icon.sh: $tool is missing (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

small=()
for size in 16 24 32 48 64; do
  rsvg-convert -w "$size" -h "$size" -o "$tmp/$size.png" ui/img/zarn.svg
  small+=("$tmp/$size.png")
done
rsvg-convert -w 256 -h 256 -o "$tmp/256.png" ui/img/zarn.svg
icotool -c -o app/zarn.ico "${small[@]}" -r "$tmp/256.png"
icotool -l app/zarn.ico
echo "$(stat -c %s app/zarn.ico) bytes in app/zarn.ico"
