#!/usr/bin/env bash
# Draws the images of the default pack's outfits and writes the polygon files of
# their projectile sheets:
#   dat/gfx/outfit/store/<name>.webp        store images, 128 x 128
#   dat/gfx/outfit/space/<name>.webp        projectile sheets, 6 x 6 cells, one
#                                           heading per cell (10 degrees apart)
#   dat/gfx/outfit/space_polygon/<name>.webp.xml   by tools/make_polygons.py
# Outfit files name the images by file name ("ember_cannon.webp").
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
store="$root/dat/gfx/outfit/store"
space="$root/dat/gfx/outfit/space"
poly="$root/dat/gfx/outfit/space_polygon"
mkdir -p "$store" "$space" "$poly"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# store NAME DRAW-ARGS... : a dark rounded tile with the item drawn on it.
store() {
   local name=$1
   shift
   convert -size 128x128 xc:none \
      -fill '#1b2230' -stroke '#46556e' -strokewidth 3 -draw "roundrectangle 4,4 123,123 14,14" \
      -stroke none "$@" -define webp:lossless=true "$store/$name.webp"
}

# bolt_sheet NAME CELL LENGTH WIDTH CORE GLOW : an elongated glowing bolt, rotated
# by 10 degrees from cell to cell (cell 0 points right).
bolt_sheet() {
   local name=$1 cell=$2 len=$3 wid=$4 core=$5 glow=$6 i
   local c=$((cell / 2))
   for ((i = 0; i < 36; i++)); do
      convert -size "${cell}x${cell}" xc:none \
         -fill "$glow" -draw "ellipse $c,$c $((len / 2)),$((wid / 2)) 0,360" -blur 0x1 \
         -fill "$core" -draw "ellipse $c,$c $((len / 3)),$((wid / 4 + 1)) 0,360" \
         -distort SRT "$((i * 10))" "$tmp/$name-$(printf %02d "$i").png"
   done
   montage "$tmp/$name"-*.png -tile 6x6 -geometry +0+0 -background none \
      -define webp:lossless=true "$space/$name.webp"
   python3 "$root/tools/make_polygons.py" --sx 6 --sy 6 "$space/$name.webp" "$poly/$name.webp.xml"
}

# The Ember Cannon: a short barrel with a hot muzzle.
store ember_cannon \
   -fill '#8a8f99' -draw "rectangle 30,56 98,72" \
   -fill '#5d636d' -draw "rectangle 22,50 44,78" \
   -fill '#ff9a3c' -draw "circle 102,64 102,56" \
   -fill '#ffe0a0' -draw "circle 102,64 102,60"
bolt_sheet ember_bolt 16 12 5 'rgba(255,236,190,1)' 'rgba(255,120,40,0.9)'

# The Surge Afterburner: a nozzle with a blue plume.
store surge_afterburner \
   -fill '#7c8491' -draw "polygon 28,44 70,52 70,76 28,84" \
   -fill '#4a88ff' -draw "polygon 70,54 112,64 70,74" \
   -fill '#bcd6ff' -draw "polygon 70,59 96,64 70,69"

# The Galactic Chart: a folded star chart.
store survey_chart \
   -fill '#d8cfb0' -draw "polygon 24,34 64,28 104,34 104,96 64,102 24,96" \
   -stroke '#9c9273' -strokewidth 2 -draw "line 64,28 64,102" -stroke none \
   -fill '#2d5fa8' -draw "circle 44,56 44,52" -draw "circle 84,74 84,70" -draw "circle 52,84 52,81" \
   -stroke '#2d5fa8' -strokewidth 2 -draw "line 44,56 84,74" -draw "line 84,74 52,84"
