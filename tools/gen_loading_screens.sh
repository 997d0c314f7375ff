#!/bin/sh
# Generates the loading-screen pictures of dat/gfx/loading/ (512 x 512 WebP) from
# plasma fractals, gradients and noise with ImageMagick. The seeds are fixed, so a
# rerun remakes the same pictures. The flavour texts beside them are written by hand.
set -e
out="$(dirname "$0")/../dat/gfx/loading"
mkdir -p "$out"
S=512

# A violet-and-teal nebula: two seeded plasma clouds, blurred and multiplied by
# a soft radial falloff, with a sprinkling of stars.
convert -size ${S}x${S} -seed 11 plasma:'#1a0633'-'#3fb0c0' -blur 0x12 \
   \( -size ${S}x${S} radial-gradient:white-black -level 0%,90% \) -compose multiply -composite \
   \( -size ${S}x${S} xc:black -seed 12 +noise Random -channel G -threshold 99.6% -separate +channel -blur 0x0.6 \) \
   -compose screen -composite -modulate 100,140 -quality 85 "$out/nebula.webp"

# A ringless ochre planet lit from the upper left over black space.
convert -size ${S}x${S} xc:black \
   \( -size 360x360 -seed 21 plasma:'#c07a30'-'#5a2a10' -blur 0x3 \
      \( -size 360x360 radial-gradient:white-black -threshold 0.1% \) -alpha off -compose copy_opacity -composite \) \
   -geometry +76+76 -compose over -composite \
   \( -size ${S}x${S} radial-gradient:'#ffffff'-'#000000' -roll -90-90 -level 10%,100% \) -compose multiply -composite \
   \( -size ${S}x${S} xc:black -seed 22 +noise Random -channel R -threshold 99.7% -separate +channel \) \
   -compose lighten -composite -quality 85 "$out/planet.webp"

# A red dwarf's corona: a hot core fading through orange into a dark red haze.
convert -size ${S}x${S} radial-gradient:'#fff4c0'-'#200000' -level 0%,70% \
   \( -size ${S}x${S} -seed 31 plasma:'#ff6020'-'#300000' -blur 0x20 \) -compose overlay -composite \
   -swirl 40 -quality 85 "$out/corona.webp"

# A drifting asteroid belt: sparse noise specks smeared into streaks, kept to a
# diagonal band by a gradient mask, over a faint blue haze.
convert -size ${S}x${S} xc:black -seed 41 +noise Random -channel G -separate +channel \
   -threshold 98.5% -motion-blur 0x10+30 -level 0%,40% \
   \( -size ${S}x${S} gradient:black-white -function Polynomial -4,4,0 -rotate 30 -gravity center -crop ${S}x${S}+0+0 +repage \) \
   -compose multiply -composite +level-colors black,'#c8b090' \
   \( -size ${S}x${S} -seed 42 plasma:'#0a1430'-'#000000' -blur 0x16 \) -compose screen -composite \
   -quality 85 "$out/belt.webp"
