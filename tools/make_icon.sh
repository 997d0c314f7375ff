#!/usr/bin/env bash
# Draws the window icon dat/gfx/icon.png (128 x 128, RGBA): a dark round badge with
# a ring, a planet's crescent and a small arrow-shaped ship crossing it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/dat/gfx/icon.png"

convert -size 128x128 xc:none \
   -fill '#0b1020' -stroke '#4a8fd0' -strokewidth 4 -draw 'circle 64,64 64,4' \
   -stroke none -fill '#2a5c8a' -draw 'circle 58,70 58,30' \
   -fill '#0b1020' -draw 'circle 72,60 72,24' \
   -fill '#e8eef8' -stroke '#0b1020' -strokewidth 2 \
   -draw 'polygon 100,28 70,42 80,50 62,72 86,56 92,64' \
   -stroke none -fill '#ffb347' -draw 'circle 66,70 66,65' \
   -depth 8 -define png:color-type=6 "$out"
echo "wrote $out"
