#!/usr/bin/env bash
# Draws the credits' pictures dat/gfx/credits/*.png (300 x 300, RGBA): a gas
# drift with a lone ship, a ring station before a planet, and a sunrise over a
# planet's rim. Rerun after changing a picture.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/dat/gfx/credits"
mkdir -p "$out"

frame() { # a soft round-cornered frame around the picture
   convert "$1" \( -size 300x300 xc:none -fill white -draw 'roundrectangle 2,2 297,297 18,18' \) \
      -alpha off -compose CopyOpacity -composite \
      -fill none -stroke '#4a8fd0' -strokewidth 3 -draw 'roundrectangle 2,2 297,297 18,18' \
      -depth 8 -define png:color-type=6 "$1"
   echo "wrote $1"
}

# A drift of gas with stars and a small ship's arrow.
convert -size 300x300 xc:'#070b16' \
   \( -seed 7 -size 300x300 plasma:'#3a1f5c'-'#0d3a52' -blur 0x10 -modulate 55,45 \) -compose Screen -composite \
   -fill '#dfe8ff' -draw 'point 40,50' -draw 'point 230,80' -draw 'point 120,210' -draw 'point 260,250' \
   -draw 'circle 80,240 81,240' -draw 'circle 200,40 201,40' \
   -fill '#e8eef8' -stroke '#0b1020' -strokewidth 2 -draw 'polygon 190,120 150,138 162,146 140,176 170,154 176,164' \
   -stroke none -fill '#ffb347' -draw 'circle 150,160 150,156' \
   "$out/drift.png"
frame "$out/drift.png"

# A ring station before a banded planet.
convert -size 300x300 xc:'#05080f' \
   -fill '#26506e' -draw 'circle 210,230 210,90' \
   -fill '#2f6283' -draw 'ellipse 210,200 140,18 0,360' -fill '#1d3f58' -draw 'ellipse 210,250 140,14 0,360' \
   -fill none -stroke '#b9c7d8' -strokewidth 8 -draw 'ellipse 110,120 70,28 0,360' \
   -stroke '#8796aa' -strokewidth 4 -draw 'line 110,92 110,148' -draw 'line 40,120 180,120' \
   -stroke none -fill '#dde5ef' -draw 'circle 110,120 110,104' \
   -fill '#ffd27a' -draw 'point 100,116' -draw 'point 118,124' \
   "$out/station.png"
frame "$out/station.png"

# A sunrise over a planet's rim.
convert -size 300x300 gradient:'#0a1030'-'#5a2a48' \
   \( -size 300x300 radial-gradient:'#ffe2a0'-none -crop 300x300+0+0 \) -geometry +0+110 -compose Screen -composite \
   -fill '#0b1220' -draw 'ellipse 150,420 260,200 0,360' \
   -fill none -stroke '#ffb347' -strokewidth 3 -draw 'ellipse 150,420 260,200 200,340' \
   "$out/horizon.png"
frame "$out/horizon.png"
