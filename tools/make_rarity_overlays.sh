#!/usr/bin/env bash
# Makes the rarity overlays the shops draw over the cells of outfits and ship
# classes: dat/gfx/overlays/rarity_<n>.webp, 128 x 128, transparent but for a
# corner mark. Rarity 1 is a single pale pip, each step up adds a pip and warms
# the colour, so a rare item is told at a glance from a common one.
# Needs ImageMagick with WebP. Run from the repository root.
set -euo pipefail
out=dat/gfx/overlays
mkdir -p "$out"
# n colour: uncommon green, rare blue, very rare violet, unique gold.
colours=("" "#8fd18a" "#6fb3ff" "#c48cff" "#ffcc55")
for n in 1 2 3 4; do
  c=${colours[$n]}
  # A corner band along the bottom-right edge, then n pips along it.
  draw="fill none stroke ${c} stroke-width 3 path 'M 70,123 L 123,123 L 123,70'"
  for ((k = 0; k < n; k++)); do
    x=$((116 - k * 12))
    draw+=" fill ${c} stroke #10141c stroke-width 1 circle ${x},116 ${x},111"
  done
  convert -size 128x128 xc:none -draw "$draw" -define webp:lossless=true "$out/rarity_$n.webp"
  echo "wrote $out/rarity_$n.webp"
done
