#!/usr/bin/env bash
# Draws the main menu's logo dat/gfx/corvane.png (700 x 180, RGBA, transparent):
# a ringed planet emblem with a ship's arrow across it beside the wordmark
# "CORVANE" in the pack's Cabin SemiBold, with the line "a tale of the drift"
# below. Also the dated variants with the wordmark filled in the colours of
# their occasions: corvane-red.png (autism acceptance red), corvane-rainbow.png
# (the six-stripe rainbow) and corvane-aro.png (the aromantic flag's green,
# light green, white, grey and black). Rerun after changing the design.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/dat/gfx"
font="$root/dat/fonts/Cabin-SemiBold.otf"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
W=700
H=180

# The emblem: a dark disc ringed in blue, a crescent planet and a ship's arrow.
convert -size 180x180 xc:none \
   -fill '#0b1020' -stroke '#4a8fd0' -strokewidth 6 -draw 'circle 90,90 90,8' \
   -stroke none -fill '#2a5c8a' -draw 'circle 82,98 82,42' \
   -fill '#0b1020' -draw 'circle 101,84 101,34' \
   -fill none -stroke '#8fc4f0' -strokewidth 3 -draw 'ellipse 90,92 80,22 200,340' \
   -stroke '#0b1020' -strokewidth 3 -fill '#e8eef8' \
   -draw 'polygon 140,38 98,58 112,70 86,102 120,78 128,90' \
   -stroke none -fill '#ffb347' -draw 'circle 92,98 92,91' \
   "$tmp/emblem.png"

# The wordmark's shape as a mask, and the tagline under it.
convert -size 490x${H} xc:black -font "$font" -pointsize 96 -fill white \
   -gravity northwest -annotate +4+14 'CORVANE' "$tmp/mask.png"

fill_plain() { convert -size 490x${H} gradient:'#f4f8ff'-'#9cc3e8' "$1"; }
fill_red() { convert -size 490x${H} gradient:'#ff5a4e'-'#b0161a' "$1"; }
# Horizontal stripes across the letters' height (y 30 to 140), top to bottom.
fill_stripes() {
   local dst=$1
   shift
   local n=$# i=0 args=()
   local top=30 span=110
   for c in "$@"; do
      local y0=$((top + span * i / n)) y1=$((top + span * (i + 1) / n - 1))
      [ "$i" -eq 0 ] && y0=0
      [ "$i" -eq $((n - 1)) ] && y1=$H
      args+=(-fill "$c" -draw "rectangle 0,$y0 490,$y1")
      i=$((i + 1))
   done
   convert -size 490x${H} xc:none "${args[@]}" "$dst"
}

make() {
   local name=$1 fillfile=$2
   # Letters: the fill cut by the mask, with a dark outline for any background.
   convert "$fillfile" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite "$tmp/letters.png"
   convert "$tmp/mask.png" -morphology Dilate Disk:4 "$tmp/outline_mask.png"
   convert -size 490x${H} xc:'#05080f' "$tmp/outline_mask.png" -alpha off -compose CopyOpacity -composite \
      "$tmp/letters.png" -compose Over -composite "$tmp/word.png"
   convert -size ${W}x${H} xc:none \
      "$tmp/emblem.png" -geometry +0+0 -compose Over -composite \
      "$tmp/word.png" -geometry +196+0 -compose Over -composite \
      -font "$font" -pointsize 26 -fill '#c9d6e8' -stroke '#05080f' -strokewidth 1 \
      -gravity northwest -annotate +214+132 'a tale of the drift' \
      -depth 8 -define png:color-type=6 "$out/$name"
   echo "wrote $out/$name"
}

fill_plain "$tmp/plain.png"
make corvane.png "$tmp/plain.png"
fill_red "$tmp/red.png"
make corvane-red.png "$tmp/red.png"
fill_stripes "$tmp/rainbow.png" '#e40303' '#ff8c00' '#ffed00' '#008026' '#004dff' '#750787'
make corvane-rainbow.png "$tmp/rainbow.png"
fill_stripes "$tmp/aro.png" '#3da542' '#a7d379' '#ffffff' '#a9a9a9' '#000000'
make corvane-aro.png "$tmp/aro.png"
