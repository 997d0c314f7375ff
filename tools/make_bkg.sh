#!/bin/sh
# Generates the background images of dat/gfx/bkg/ with ImageMagick: a soft
# galaxy smear, a distant star glow and a faint cloud, all made from noise and
# gradients so they can be remade at will.
set -e
out="$(dirname "$0")/../dat/gfx/bkg"
mkdir -p "$out"

# Distant galaxy: a blurred, squashed noise blob with a bright core.
convert -size 256x256 xc:black -seed 7 +noise Random -channel G -separate +channel \
   -threshold 92% -blur 0x6 \( -size 256x256 radial-gradient:white-black \) -compose multiply -composite \
   -resize 256x128! -normalize \( +clone -fill '#b0c4ff' -colorize 100 \) +swap \
   -alpha off -compose CopyOpacity -composite -define png:color-type=6 "$out/galaxy.png"

# Star glow: a white core fading out through warm yellow.
convert -size 128x128 radial-gradient:'#fff6e0'-'#00000000' \
   \( -size 128x128 radial-gradient:white-black -level 30%,100% \) \
   -alpha off -compose CopyOpacity -composite -define png:color-type=6 "$out/star.png"

# Faint cloud: plasma noise in purple, its own brightness as alpha, faded at the edges.
convert -size 256x256 -seed 11 plasma:'#402060'-'#101030' -blur 0x8 -colorspace Gray -normalize \
   \( -size 256x256 radial-gradient:white-black \) -compose multiply -composite \
   \( +clone -fill '#8060c0' -colorize 100 \) +swap -alpha off -compose CopyOpacity -composite \
   -define png:color-type=6 "$out/cloud.png"

# Red dwarf: a smaller, deeper glow for the companion of a binary system.
convert -size 96x96 radial-gradient:'#ffb080'-'#00000000' \
   \( -size 96x96 radial-gradient:white-black -level 40%,100% \) \
   -alpha off -compose CopyOpacity -composite -define png:color-type=6 "$out/star_red.png"
