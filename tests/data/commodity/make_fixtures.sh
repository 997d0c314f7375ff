#!/usr/bin/env bash
# Draws the tiny images of the commodity fixtures: the two fallbacks and one picture.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$here/gfx/commodity/space"
convert -size 4x4 xc:red -define webp:lossless=true "$here/gfx/commodity/_default.webp"
convert -size 4x4 xc:blue -define webp:lossless=true "$here/gfx/commodity/space/_default.webp"
convert -size 8x8 xc:lime -define webp:lossless=true "$here/gfx/commodity/t_box.webp"
convert -size 6x6 xc:yellow -define webp:lossless=true "$here/gfx/commodity/space/t_box.webp"
