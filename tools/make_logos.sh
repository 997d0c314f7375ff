#!/usr/bin/env bash
# Draws the faction logos dat/gfx/logo/<name>_small.png (128 x 128) and
# <name>_tiny.png (32 x 32), RGBA: a dark badge ringed in the faction's colour
# with an emblem of its own in the middle. Rerun after changing an emblem.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/dat/gfx/logo"
mkdir -p "$out"

# logo name, ring colour, emblem colour, ImageMagick draw primitives (128 x 128)
logo() {
   local name=$1 ring=$2 fill=$3 emblem=$4
   convert -size 128x128 xc:none \
      -fill '#0c111c' -stroke "$ring" -strokewidth 6 -draw 'circle 64,64 64,6' \
      -stroke none -fill "$fill" -draw "$emblem" \
      -depth 8 -define png:color-type=6 "$out/${name}_small.png"
   convert "$out/${name}_small.png" -filter Lanczos -resize 32x32 \
      -depth 8 -define png:color-type=6 "$out/${name}_tiny.png"
   echo "wrote $out/${name}_small.png and ${name}_tiny.png"
}

# Meridian Compact: a rising sun over a horizon line.
logo meridian '#5a8fd8' '#d8e4f6' 'path "M 30,78 A 34,34 0 0 1 98,78 Z" rectangle 24,84 104,90'
# Free Traders' Guild: a balance of two pans on a beam.
logo guild '#d8a640' '#f2dca0' 'rectangle 61,30 67,96 rectangle 30,40 98,46 path "M 26,48 L 42,48 L 48,70 L 20,70 Z" path "M 86,48 L 102,48 L 108,70 L 80,70 Z" rectangle 44,94 84,100'
# Ashen Reavers: a jagged blade.
logo reavers '#c8402e' '#e8b0a4' 'polygon 64,20 76,50 68,54 80,86 64,108 56,82 66,76 50,48 60,44'
# Bastion Fleet Command: a shield with a chevron.
logo bastion '#7d9a6a' '#d4e2c8' 'path "M 34,28 L 94,28 L 94,64 Q 94,92 64,106 Q 34,92 34,64 Z"'
convert "$out/bastion_small.png" -stroke '#0c111c' -strokewidth 8 -fill none \
   -draw 'polyline 46,56 64,74 82,56' -depth 8 -define png:color-type=6 "$out/bastion_small.png"
convert "$out/bastion_small.png" -filter Lanczos -resize 32x32 -depth 8 -define png:color-type=6 "$out/bastion_tiny.png"
# Driftborn Collective: three linked rings.
logo driftborn '#3fb0a0' '#bfe8e0' 'circle 64,44 64,30 circle 46,76 46,62 circle 82,76 82,62'
convert "$out/driftborn_small.png" -fill '#0c111c' -stroke none \
   -draw 'circle 64,44 64,37 circle 46,76 46,69 circle 82,76 82,69' \
   -depth 8 -define png:color-type=6 "$out/driftborn_small.png"
convert "$out/driftborn_small.png" -filter Lanczos -resize 32x32 -depth 8 -define png:color-type=6 "$out/driftborn_tiny.png"
