#!/usr/bin/env bash
# Draws the sprite sheets of the special effects (dat/gfx/spfx/*.webp) and writes
# their effect files (dat/spfx/*.xml). Every sheet is 6 x 5 cells, the first cell
# at the top left: explosions are a glowing ball that swells, reddens and fades;
# debris pieces are grey shards that tumble and fade.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
gfx="$root/dat/gfx/spfx"
xml="$root/dat/spfx"
mkdir -p "$gfx" "$xml"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cols=6
rows=5
frames=$((cols * rows))

# explosion NAME CELL_SIZE ANIM_MS
explosion() {
   local name=$1 size=$2 anim=$3
   local i
   for ((i = 0; i < frames; i++)); do
      # p runs 0 .. 1 over the cycle.
      read -r r rad core alpha blur < <(awk -v i="$i" -v n="$frames" -v s="$size" 'BEGIN {
         p = i / (n - 1);
         rad = s / 2 * (0.25 + 0.65 * sqrt(p));
         core = rad * (0.6 - 0.5 * p);
         alpha = (1 - p * p);
         printf "%d %.1f %.1f %.3f %.1f\n", 255, rad, core, alpha, s / 24 + p * s / 16 }')
      local c=$((size / 2))
      local g=$(awk -v i="$i" -v n="$frames" 'BEGIN { p = i / (n - 1); printf "%d", 200 - 150 * p }')
      local b=$(awk -v i="$i" -v n="$frames" 'BEGIN { p = i / (n - 1); printf "%d", 90 - 80 * p }')
      convert -size "${size}x${size}" xc:none \
         -fill "rgba($r,$g,$b,$alpha)" -draw "circle $c,$c $c,$(awk -v c="$c" -v r="$rad" 'BEGIN { printf "%.1f", c - r }')" \
         -fill "rgba(255,250,220,$alpha)" -draw "circle $c,$c $c,$(awk -v c="$c" -v r="$core" 'BEGIN { printf "%.1f", c - r }')" \
         -blur "0x$blur" "$tmp/$name-$(printf %02d "$i").png"
   done
   montage "$tmp/$name"-*.png -tile "${cols}x${rows}" -geometry +0+0 -background none \
      -define webp:lossless=true "$gfx/$name.webp"
   cat >"$xml/$name.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<spfx name="$name">
 <gfx>$name.webp</gfx>
 <anim>$anim</anim>
</spfx>
XML
}

# debris NAME CELL_SIZE ANIM_MS TTL_MS SPIN_DEGREES SHADE
debris() {
   local name=$1 size=$2 anim=$3 ttl=$4 spin=$5 shade=$6
   local i c=$((size / 2))
   for ((i = 0; i < frames; i++)); do
      local angle=$(awk -v i="$i" -v n="$frames" -v s="$spin" 'BEGIN { printf "%.1f", s * i / n }')
      local alpha=$(awk -v i="$i" -v n="$frames" 'BEGIN { p = i / (n - 1); printf "%.3f", 1 - 0.8 * p }')
      convert -size "${size}x${size}" xc:none \
         -fill "rgba($shade,$shade,$((shade + 10)),$alpha)" -stroke "rgba(40,40,48,$alpha)" -strokewidth 1 \
         -draw "translate $c,$c rotate $angle polygon -6,-2 -1,-5 6,-3 4,4 -3,5" \
         -stroke none -fill "rgba(255,150,60,$alpha)" -draw "translate $c,$c rotate $angle circle 3,1 4,1" \
         "$tmp/$name-$(printf %02d "$i").png"
   done
   montage "$tmp/$name"-*.png -tile "${cols}x${rows}" -geometry +0+0 -background none \
      -define webp:lossless=true "$gfx/$name.webp"
   cat >"$xml/$name.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<spfx name="$name">
 <gfx>$name.webp</gfx>
 <anim>$anim</anim>
 <ttl>$ttl</ttl>
</spfx>
XML
}

# cargo NAME CELL_SIZE ANIM_MS TTL_MS: one full turn per cycle, so the cycle
# repeats without a jump for as long as the canister drifts.
cargo() {
   local name=$1 size=$2 anim=$3 ttl=$4
   local i c=$((size / 2))
   for ((i = 0; i < frames; i++)); do
      local angle=$(awk -v i="$i" -v n="$frames" 'BEGIN { printf "%.1f", 360 * i / n }')
      # The beacon is lit in the first third of the cycle.
      local beacon="rgba(90,255,140,0.95)"
      if ((i >= frames / 3)); then beacon="rgba(40,90,60,0.8)"; fi
      convert -size "${size}x${size}" xc:none \
         -fill "rgb(150,120,70)" -stroke "rgb(60,48,30)" -strokewidth 1 \
         -draw "translate $c,$c rotate $angle roundrectangle -6,-4 6,4 1,1" \
         -stroke none -fill "rgb(95,75,45)" \
         -draw "translate $c,$c rotate $angle rectangle -3,-4 -2,4" \
         -draw "translate $c,$c rotate $angle rectangle 2,-4 3,4" \
         -fill "$beacon" -draw "translate $c,$c rotate $angle circle 0,0 1,0" \
         "$tmp/$name-$(printf %02d "$i").png"
   done
   montage "$tmp/$name"-*.png -tile "${cols}x${rows}" -geometry +0+0 -background none \
      -define webp:lossless=true "$gfx/$name.webp"
   cat >"$xml/$name.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<spfx name="$name">
 <gfx>$name.webp</gfx>
 <anim>$anim</anim>
 <ttl>$ttl</ttl>
</spfx>
XML
}

explosion ExpS 24 400
explosion ExpM 40 500
explosion ExpL 64 650
explosion Exp200 96 800
explosion Exp300 128 900
explosion Exp400 160 1000
explosion Exp500 192 1100
explosion Exp600 224 1200
# Small hits of weapons on shields and hulls.
explosion HitS 16 300
debris Dbr0 16 1500 3000 360 130
debris Dbr1 16 1200 2500 -540 100
debris Dbr2 16 1800 3500 720 160
# Cargo thrown out of a ship.
cargo cargo 16 2400 7200
echo "wrote $gfx and $xml"
