#!/usr/bin/env bash
# Writes the spaceport bar's pictures: the character portraits
# (dat/gfx/portraits/*.webp, 400 x 300, a figure on a transparent ground), the
# bar backgrounds drawn behind them (dat/gfx/portraits/backgrounds/*.webp), the
# "News" cell (dat/gfx/portraits/news.webp), the exclamation mark laid over the
# portraits of characters with something to offer
# (dat/gfx/overlays/portrait_exclamation.webp), and the pickup of the relay
# parts missions hand out as cargo (dat/gfx/commodity/space/relay_parts.webp).
# Needs ImageMagick and cwebp (Debian "webp").
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
por="$root/dat/gfx/portraits"
bkg="$por/backgrounds"
ovr="$root/dat/gfx/overlays"
spc="$root/dat/gfx/commodity/space"
mkdir -p "$por" "$bkg" "$ovr" "$spc"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# webp PNG OUT [lossless]: the final encoding.
webp() {
   if [ "${3:-}" = lossless ]; then
      cwebp -quiet -lossless -exact "$1" -o "$2"
   else
      cwebp -quiet -q 88 -alpha_q 100 -exact "$1" -o "$2"
   fi
}

# portrait NAME SKIN HAIR COAT TRIM HEADGEAR: a figure seen from the chest up.
# HEADGEAR: none, cap, visor, hood or crest.
portrait() {
   local name=$1 skin=$2 hair=$3 coat=$4 trim=$5 gear=$6
   local extra=()
   case $gear in
      cap) extra=(-fill "$trim" -draw "path 'M 148,92 Q 200,52 252,92 L 262,104 L 138,104 Z'"
                  -fill "$hair" -draw "rectangle 140,102 262,110") ;;
      visor) extra=(-fill "rgba(120,220,255,0.75)" -draw "roundrectangle 158,120 242,146 10,10"
                    -fill none -stroke "$trim" -strokewidth 4 -draw "roundrectangle 158,120 242,146 10,10" -stroke none) ;;
      hood) extra=(-fill "$coat" -draw "path 'M 130,200 Q 120,70 200,56 Q 280,70 270,200 L 250,200 Q 252,96 200,90 Q 148,96 150,200 Z'") ;;
      crest) extra=(-fill "$trim" -draw "path 'M 190,60 L 200,30 L 210,60 Z'" -draw "path 'M 170,70 L 176,44 L 188,66 Z'"
                    -draw "path 'M 230,70 L 224,44 L 212,66 Z'") ;;
   esac
   convert -size 400x300 xc:none \
      -fill "$coat" -draw "path 'M 60,300 Q 70,214 150,196 L 250,196 Q 330,214 340,300 Z'" \
      -fill "$trim" -draw "path 'M 178,196 L 200,250 L 222,196 Z'" \
      -fill "$trim" -draw "rectangle 96,262 130,268" \
      -fill "$skin" -draw "rectangle 180,170 220,204" \
      -fill "$hair" -draw "ellipse 200,116 60,66 180,360" \
      -fill "$skin" -draw "ellipse 200,128 52,60 0,360" \
      -fill "$hair" -draw "path 'M 148,118 Q 160,66 200,64 Q 240,66 252,118 Q 236,88 200,86 Q 164,88 148,118 Z'" \
      -fill "#1c1a22" -draw "ellipse 181,128 6,5 0,360" -draw "ellipse 219,128 6,5 0,360" \
      -stroke "#6a3b32" -strokewidth 3 -fill none -draw "path 'M 186,160 Q 200,168 214,160'" -stroke none \
      "${extra[@]}" \
      \( +clone -alpha extract -blur 0x1 \) -compose CopyOpacity -composite \
      "$tmp/$name.png"
   webp "$tmp/$name.png" "$por/$name.webp"
}

# Lantern Line keepers wear its amber and slate; the rest are port regulars.
portrait lantern_keeper "#d9a77f" "#b8b8b8" "#35414f" "#e0a22a" cap
portrait lantern_keeper_oss "#e8c0a0" "#dcdde2" "#8a929c" "#e0a22a" none
portrait lantern_signaller "#8d5a3b" "#1f1a17" "#35414f" "#e0a22a" visor
portrait freight_broker "#f0c8a0" "#6b3e1f" "#5b2d3a" "#c9c0b0" none
portrait drift_salvager "#b07a55" "#2c4a48" "#3f5a4a" "#8fd0c0" hood
portrait dock_officer "#e2b48e" "#332820" "#263a66" "#d8d8e8" crest

# background NAME TOP BOTTOM LAMP: a dim bar interior in two tones, a counter
# across the bottom, shelves of glowing bottles and a warm or cold lamp.
background() {
   local name=$1 top=$2 bottom=$3 lamp=$4
   convert -size 400x300 "gradient:$top-$bottom" \
      -fill "rgba(0,0,0,0.35)" -draw "rectangle 0,222 400,300" \
      -fill "rgba(255,255,255,0.08)" -draw "rectangle 0,218 400,222" \
      -fill "rgba(0,0,0,0.25)" -draw "rectangle 20,60 380,64" -draw "rectangle 20,130 380,134" \
      -fill "$lamp" -draw "circle 60,48 66,48" -draw "circle 110,46 115,46" -draw "circle 300,44 306,44" \
      -draw "circle 340,118 345,118" -draw "circle 70,116 74,116" -draw "circle 250,112 256,112" \
      \( -size 400x300 xc:none -fill "$lamp" -draw "circle 200,20 200,120" -blur 0x40 -channel A -evaluate multiply 0.35 +channel \) \
      -compose Screen -composite -blur 0x2 "$tmp/$name.png"
   webp "$tmp/$name.png" "$bkg/$name.webp"
}
background spoke_corridor "#3b3026" "#120e0b" "#ffbf66"
background ice_cantina "#1f3640" "#070d12" "#9fe7ff"
background guild_lounge "#3d2a3a" "#120a12" "#ffd27a"
background dock_canteen "#2c3330" "#0b0e0d" "#d6ffd0"

# The news cell: a wall screen with headline bars.
convert -size 400x300 "gradient:#17324a-#08121c" \
   -fill "rgba(255,255,255,0.10)" -draw "roundrectangle 24,24 376,276 18,18" \
   -fill "#e0a22a" -draw "rectangle 48,52 250,78" \
   -fill "rgba(220,235,255,0.85)" -draw "rectangle 48,104 352,114" -draw "rectangle 48,130 330,140" \
   -draw "rectangle 48,156 344,166" -draw "rectangle 48,196 300,206" -draw "rectangle 48,222 320,232" \
   -fill "#e04040" -draw "circle 340,64 348,64" "$tmp/news.png"
webp "$tmp/news.png" "$por/news.webp"

# The exclamation mark: an amber badge in the top right corner of a cell.
convert -size 400x300 xc:none \
   -fill "rgba(0,0,0,0.45)" -draw "circle 352,52 352,92" \
   -fill "#f2b530" -draw "circle 348,48 348,84" \
   -fill "#201608" -draw "roundrectangle 341,24 355,58 5,5" -draw "circle 348,70 348,77" \
   "$tmp/excl.png"
webp "$tmp/excl.png" "$ovr/portrait_exclamation.webp" lossless

# Relay parts adrift: a slate crate with an amber lamp, 24 x 24 like every pickup.
convert -size 24x24 xc:none \
   -fill "#47525e" -draw "roundrectangle 3,6 20,19 3,3" \
   -fill "#2b323a" -draw "rectangle 3,11 20,13" \
   -fill "#f0b040" -draw "circle 12,8 12,10" \
   -fill "rgba(255,255,255,0.4)" -draw "line 5,7 9,7" "$tmp/relay.png"
webp "$tmp/relay.png" "$spc/relay_parts.webp" lossless
