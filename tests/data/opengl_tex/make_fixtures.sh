#!/usr/bin/env bash
# Remakes the small PNG fixtures of the texture tests (ImageMagick 6).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# 2 x 2 paletted: red, lime / blue, fully transparent (PNG8 keeps alpha 0 or 1).
convert -size 2x2 xc:none \
   -fill 'rgba(255,0,0,1)' -draw 'point 0,0' \
   -fill 'rgba(0,255,0,1)' -draw 'point 1,0' \
   -fill 'rgba(0,0,255,1)' -draw 'point 0,1' \
   PNG8:pal.png

# 2 x 2 greyscale without alpha: 0, 85 / 170, 255.
convert -size 2x2 xc:black \
   -fill 'gray(85)' -draw 'point 1,0' \
   -fill 'gray(170)' -draw 'point 0,1' \
   -fill white -draw 'point 1,1' \
   -define png:color-type=0 -define png:bit-depth=8 grey.png

# 5 x 5 RGBA, transparent but for the bottom-right pixel (4, 4).
convert -size 5x5 xc:none -fill white -draw 'point 4,4' \
   -define png:color-type=6 corner5.png

# 8 x 4 RGB sprite sheet of 4 x 2 cells of 2 x 2 pixels, each cell its own colour:
# top row red, lime, blue, yellow; bottom row cyan, magenta, white, black.
convert \( xc:'#ff0000' xc:'#00ff00' xc:'#0000ff' xc:'#ffff00' +append \) \
        \( xc:'#00ffff' xc:'#ff00ff' xc:'#ffffff' xc:'#000000' +append \) \
        -append -scale 200% -define png:color-type=2 sheet.png

# 32 x 16 RGBA with colours and alpha changing everywhere (a radial gradient from
# opaque orange to faint blue under a half-transparent green box), for mipmap levels.
convert -size 32x16 radial-gradient:'rgba(255,200,0,1)'-'rgba(0,40,255,0.2)' \
   -fill 'rgba(10,250,30,0.6)' -draw 'rectangle 3,2 12,9' PNG32:mip.png
