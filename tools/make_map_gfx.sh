#!/usr/bin/env bash
# Draws the star map's decorators, dat/gfx/map/*.webp: soft clouds of nebula
# gas and dust laid behind the galaxy map ("map.xml" places them). Each is
# seeded noise, blurred, tinted and faded to nothing at its edges, written
# through cwebp with its alpha kept. Rerun after changing a cloud.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/dat/gfx/map"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# cloud name, width, height, seed, tint, blur, alpha strength (0-100)
cloud() {
   local name=$1 w=$2 h=$3 seed=$4 tint=$5 blur=$6 strength=$7
   # Gas: plasma noise, blurred and tinted.
   convert -size "${w}x${h}" -seed "$seed" plasma:grey50-grey50 -colorspace Gray \
      -blur "0x$blur" -auto-level "$tmp/noise.png"
   # Edge fade: an ellipse that falls off to nothing before the image's border.
   convert -size "${w}x${h}" radial-gradient:white-black -resize "${w}x${h}!" \
      -level 24%,100% "$tmp/fade.png"
   convert "$tmp/noise.png" "$tmp/fade.png" -compose Multiply -composite \
      -evaluate multiply "0.$strength" "$tmp/alpha.png"
   convert "$tmp/noise.png" -fill "$tint" -colorize 70 \
      "$tmp/alpha.png" -alpha off -compose CopyOpacity -composite \
      -depth 8 -define png:color-type=6 "$tmp/$name.png"
   cwebp -quiet -q 85 -alpha_q 100 -exact "$tmp/$name.png" -o "$out/$name.webp"
   echo "wrote $out/$name.webp"
}

# The ash-red haze of the southern nebula (Brannock, Soot, Hollowmere).
cloud ash_nebula 420 320 11 '#b4462c' 6 95
# The pale rime cloud of the Driftborn frontier (Tessaly, Ilvane).
cloud rime_cloud 360 260 23 '#6cc4c8' 9 70
# The faint blue glow of the settled Meridian core (Verrin, Calder, Kethra).
cloud meridian_glow 380 300 37 '#5a7fd0' 14 55

# The eastern dust lanes (Marrow, Quillon): a sheet of two frames side by side,
# of which the map shows the first.
cloud dust_a 300 220 41 '#c8a468' 4 65
cloud dust_b 300 220 43 '#b89460' 4 65
dwebp -quiet "$out/dust_a.webp" -o "$tmp/a.png"
dwebp -quiet "$out/dust_b.webp" -o "$tmp/b.png"
convert "$tmp/a.png" "$tmp/b.png" +append -depth 8 -define png:color-type=6 "$tmp/dust_lanes.png"
cwebp -quiet -q 85 -alpha_q 100 -exact "$tmp/dust_lanes.png" -o "$out/dust_lanes.webp"
rm -f "$out/dust_a.webp" "$out/dust_b.webp"
echo "wrote $out/dust_lanes.webp"
