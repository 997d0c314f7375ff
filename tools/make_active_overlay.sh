#!/usr/bin/env bash
# Makes dat/gfx/overlays/active.webp: the mark laid over the flown ship's cell in
# the equipment tab's fleet list. A transparent 128 x 128 square with a thin lit
# frame and, in the lower right corner, a badge holding a forward chevron.
# Needs ImageMagick with WebP. Run from the repository root.
set -euo pipefail
out=dat/gfx/overlays/active.webp
mkdir -p "$(dirname "$out")"
convert -size 128x128 xc:none \
  -fill none -stroke 'rgba(96,220,170,0.85)' -strokewidth 3 -draw "roundrectangle 2,2 125,125 10,10" \
  -stroke 'rgba(96,220,170,0.35)' -strokewidth 1 -draw "roundrectangle 6,6 121,121 8,8" \
  -stroke none -fill 'rgba(12,40,32,0.9)' -draw "circle 106,106 106,88" \
  -fill 'rgba(96,220,170,1)' -draw "polygon 97,96 113,106 97,116 101,106" \
  -define webp:lossless=true "$out"
echo "wrote $out"
