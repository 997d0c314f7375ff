#!/usr/bin/env bash
# Makes dat/gfx/gui/hail.webp: the hail icon drawn beside a pilot that hails the
# player, a sheet of 5 x 2 cells of 24 x 24 pixels. Each cell shows a beacon with
# signal rings spreading from it; the ten cells play as one pulse.
# Needs ImageMagick with WebP. Run from the repository root.
set -euo pipefail
out=dat/gfx/gui/hail.webp
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cells=()
for i in $(seq 0 9); do
  # The rings move outwards one step per cell and fade as they go.
  draw="fill #7fe0ff stroke none circle 12,12 12,9.5"
  for k in 0 1 2; do
    r=$(python3 -c "print(round(4 + ((${i} / 10 + ${k} / 3) % 1) * 7.5, 2))")
    a=$(python3 -c "print(round(1 - ((${i} / 10 + ${k} / 3) % 1) * 0.85, 2))")
    draw+=" fill none stroke rgba(127,224,255,${a}) stroke-width 1.6 circle 12,12 12,$(python3 -c "print(12 - ${r})")"
  done
  convert -size 24x24 xc:none -draw "$draw" "$tmp/c$i.png"
  cells+=("$tmp/c$i.png")
done
convert \( "${cells[@]:0:5}" +append \) \( "${cells[@]:5:5}" +append \) -append \
  -define webp:lossless=true "$out"
echo "wrote $out"
