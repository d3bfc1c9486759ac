#!/usr/bin/env bash
# Renders resources/Ardvane.svg into Ardvane.png (256 px), a multi-size Ardvane.ico and the
# desktop's icon-theme sizes in hicolor/ (installed as share/icons/hicolor/NxN/apps).
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")/../resources"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" Ardvane.svg -o "$tmp/icon-$size.png"
done
cp "$tmp/icon-256.png" Ardvane.png
convert "$tmp"/icon-{16,24,32,48,64,128,256}.png Ardvane.ico
echo "rendered Ardvane.png and Ardvane.ico"
mkdir -p hicolor
for size in 16 24 32 48 64 128 256; do
  cp "$tmp/icon-$size.png" "hicolor/Ardvane-$size.png"
done
echo "rendered the icon-theme sizes in hicolor/"
for name in arrow-down arrow-down-disabled; do
  rsvg-convert -w 10 -h 10 "$name.svg" -o "$name.png"
  rsvg-convert -w 20 -h 20 "$name.svg" -o "$name@2x.png"
done
echo "rendered the combo box arrows"
