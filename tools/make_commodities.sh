#!/usr/bin/env bash
# Writes the trade goods of the default pack: the commodity files
# (dat/commodities/*.xml), their store pictures (dat/gfx/commodity/*.webp, 128 x 128:
# a tinted panel with the good's emblem) and their pickups floating in space
# (dat/gfx/commodity/space/*.webp, 24 x 24: a canister in the good's colour),
# with the two "_default" images that priced goods without their own fall back on.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
xml="$root/dat/commodities"
store="$root/dat/gfx/commodity"
space="$store/space"
mkdir -p "$xml" "$store" "$space"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# panel FILE DARK LIGHT EMBLEM-DRAW-ARGS...: a rounded panel shading from DARK at
# the bottom to LIGHT at the top, a thin rim, and the emblem drawn over it.
panel() {
   local out=$1 dark=$2 light=$3
   shift 3
   convert -size 128x128 "gradient:$light-$dark" \
      \( -size 128x128 xc:none -fill white -draw "roundrectangle 4,4 123,123 14,14" \) \
      -alpha set -compose DstIn -composite -compose Over \
      -fill none -stroke "rgba(255,255,255,0.35)" -strokewidth 2 -draw "roundrectangle 5,5 122,122 13,13" \
      -stroke none "$@" \
      -define webp:lossless=true "$out"
}

# canister FILE BODY BAND: a small drum lying on its side, with a band and a glint.
canister() {
   local out=$1 body=$2 band=$3
   convert -size 24x24 xc:none \
      -fill "$body" -stroke "rgb(30,30,36)" -strokewidth 1 -draw "roundrectangle 3,7 20,16 3,3" \
      -stroke none -fill "$band" -draw "rectangle 9,7 13,16" \
      -fill "rgba(255,255,255,0.55)" -draw "rectangle 5,9 18,9" \
      -define webp:lossless=true "$out"
}

# The fallbacks: a plain braced crate, and a grey drum.
panel "$store/_default.webp" "rgb(40,42,48)" "rgb(120,124,134)" \
   -fill "rgb(170,170,176)" -stroke "rgb(60,60,66)" -strokewidth 3 -draw "rectangle 34,34 94,94" \
   -draw "rectangle 42,42 86,86" -draw "line 42,42 86,86" -draw "line 86,42 42,86"
canister "$space/_default.webp" "rgb(150,150,156)" "rgb(90,90,96)"

# commodity FILE NAME PRICE STANDARD(0/1) POPULATION_MOD PERIOD DESCRIPTION MODIFIERS
# POPULATION_MOD stays below 1: the price model scales a price by 1 + t x POPULATION_MOD
# with t between -1 (a handful of people) and 1 (billions), so 1 or more would price
# the good at nothing on small stations and habitats.
# writes the commodity file; MODIFIERS is a blank-separated list of
# planet:CLASS:FACTOR and faction:NAME:FACTOR. The images are drawn after each call.
commodity() {
   local file=$1 name=$2 price=$3 standard=$4 popmod=$5 period=$6 description=$7 mods=$8
   {
      echo '<?xml version="1.0" encoding="UTF-8"?>'
      echo '<commodity>'
      echo " <name>$name</name>"
      echo " <description>$description</description>"
      echo " <price>$price</price>"
      echo " <gfx_store>$file.webp</gfx_store>"
      echo " <gfx_space>$file.webp</gfx_space>"
      if [ "$standard" = 1 ]; then echo ' <standard/>'; fi
      echo " <population_modifier>$popmod</population_modifier>"
      echo " <period>$period</period>"
      local m kind type factor
      for m in $mods; do
         IFS=: read -r kind type factor <<<"$m"
         printf ' <%s_modifier type="%s">%s</%s_modifier>\n' "$kind" "$type" "$factor" "$kind"
      done
      echo '</commodity>'
   } >"$xml/$file.xml"
}

commodity ice_cores "Ice Cores" 90 1 0.45 180 \
   "Cylinders of dirty water ice cut from comet heads and ring shards. Melted, filtered and split, they give drinking water, air and reaction mass to every station too small to make its own." \
   "planet:D:0.6 planet:I:0.5 planet:P:1.4 planet:M:1.2 faction:Meridian:1.15 faction:Driftborn:0.8"
panel "$store/ice_cores.webp" "rgb(20,50,90)" "rgb(150,200,235)" \
   -fill "rgb(225,245,255)" -stroke "rgb(70,120,170)" -strokewidth 3 \
   -draw "polygon 64,24 98,44 98,84 64,104 30,84 30,44" \
   -draw "line 64,24 64,104" -draw "line 30,44 98,84" -draw "line 98,44 30,84"
canister "$space/ice_cores.webp" "rgb(190,225,245)" "rgb(90,140,190)"

commodity hydroponic_greens "Hydroponic Greens" 140 1 0.55 220 \
   "Sealed trays of fast-growing leaves, sprouts and algae mats from orbital farm decks. They keep for weeks in the cold, and a crew that eats them complains a great deal less." \
   "planet:M:0.7 planet:O:0.8 planet:D:1.5 planet:I:1.3 faction:Bastion:1.2"
panel "$store/hydroponic_greens.webp" "rgb(20,60,25)" "rgb(140,210,110)" \
   -fill "rgb(70,150,55)" -stroke "rgb(30,80,30)" -strokewidth 3 \
   -draw "ellipse 50,62 16,30 0,360" -draw "ellipse 80,58 16,32 0,360" \
   -stroke "rgb(40,90,35)" -draw "line 64,104 50,40" -draw "line 64,104 80,34" \
   -fill "rgb(110,80,50)" -stroke none -draw "rectangle 36,98 92,110"
canister "$space/hydroponic_greens.webp" "rgb(120,190,90)" "rgb(50,110,45)"

commodity hull_alloy "Hull Alloy" 310 1 0.25 260 \
   "Rolled plate of a light titanium-scandium alloy, stamped and certified for pressure hulls. Shipyards go through it by the shipload and are never quite satisfied with the batch." \
   "planet:K:0.8 planet:P:1.2 faction:Bastion:0.85 faction:Guild:0.9 faction:Driftborn:1.25"
panel "$store/hull_alloy.webp" "rgb(45,50,58)" "rgb(175,185,198)" \
   -fill "rgb(200,206,214)" -stroke "rgb(80,86,96)" -strokewidth 3 \
   -draw "polygon 24,86 64,66 104,86 64,106" -draw "polygon 24,66 64,46 104,66 64,86" \
   -draw "polygon 24,46 64,26 104,46 64,66"
canister "$space/hull_alloy.webp" "rgb(170,176,186)" "rgb(100,106,116)"

commodity reactor_salts "Reactor Salts" 520 0 0.3 300 \
   "Fluoride salts carrying dissolved thorium, poured hot into the molten-salt cores of stations and large ships. Packed in lead-lined drums that are always heavier than they look." \
   "planet:H:0.7 planet:M:1.1 faction:Bastion:1.2 faction:Guild:0.85"
panel "$store/reactor_salts.webp" "rgb(70,40,10)" "rgb(235,180,70)" \
   -fill "rgb(60,40,20)" -draw "circle 64,66 64,26" \
   -fill "rgb(250,200,60)" -draw "circle 64,66 64,58" \
   -draw "path 'M 64,66 L 44,33 A 40,40 0 0,1 84,33 Z'" \
   -draw "path 'M 64,66 L 104,66 A 40,40 0 0,1 84,101 Z'" \
   -draw "path 'M 64,66 L 44,101 A 40,40 0 0,1 24,66 Z'" \
   -fill "rgb(60,40,20)" -draw "circle 64,66 64,60"
canister "$space/reactor_salts.webp" "rgb(230,175,60)" "rgb(60,45,25)"

commodity medigel "Medigel" 780 0 0.65 240 \
   "Sterile wound gel seeded with tailored clotting cells, in single-dose pouches. Every first-aid locker between the stars is supposed to hold a crate of it, and most hold half of one." \
   "planet:M:1.2 planet:O:1.4 faction:Guild:0.9 faction:Meridian:0.85 faction:Bastion:1.2 faction:Driftborn:1.25"
panel "$store/medigel.webp" "rgb(90,20,30)" "rgb(240,150,160)" \
   -fill "rgb(250,250,250)" -stroke "rgb(120,30,40)" -strokewidth 3 \
   -draw "roundrectangle 32,32 96,96 10,10" \
   -stroke none -fill "rgb(210,40,55)" -draw "rectangle 56,42 72,86" -draw "rectangle 42,56 86,72"
canister "$space/medigel.webp" "rgb(240,240,244)" "rgb(200,45,60)"

commodity data_lattices "Data Lattices" 1250 0 0.75 320 \
   "Etched quartz lattices holding archives, charts and licensed software, written once and read for a century. Small, dear and easy to hide, which customs officers know very well." \
   "planet:M:1.3 planet:K:0.9 faction:Guild:1.15"
panel "$store/data_lattices.webp" "rgb(30,20,70)" "rgb(150,140,235)" \
   -fill "rgba(200,190,255,0.9)" -stroke "rgb(70,50,150)" -strokewidth 3 \
   -draw "polygon 64,20 100,64 64,108 28,64" \
   -fill none -stroke "rgb(240,235,255)" -strokewidth 2 \
   -draw "line 46,64 82,64" -draw "line 64,40 64,88" -draw "polygon 64,40 82,64 64,88 46,64"
canister "$space/data_lattices.webp" "rgb(160,150,240)" "rgb(70,55,150)"

commodity raw_ore "Raw Ore" 60 1 0.15 200 \
   "Crushed rock rich in iron, nickel and a little of everything else, straight from the asteroid belts. Smelters buy it anywhere; nobody else wants it in the hold for long." \
   "planet:K:1.3 planet:D:0.8 faction:Meridian:1.2"
panel "$store/raw_ore.webp" "rgb(45,30,20)" "rgb(160,120,90)" \
   -fill "rgb(110,90,75)" -stroke "rgb(50,38,30)" -strokewidth 3 \
   -draw "polygon 26,80 40,44 70,34 98,52 102,84 72,100 40,98" \
   -stroke none -fill "rgb(200,170,110)" -draw "circle 54,62 54,56" -draw "circle 80,74 80,70" -draw "circle 66,86 66,83"
canister "$space/raw_ore.webp" "rgb(130,105,85)" "rgb(70,55,45)"

commodity nebula_amber "Nebula Amber" 2400 0 0.5 400 \
   "Glassy orange nodules that grow where the burning haze of Soot settles on cold rock. Jewellers and reactor chemists pay fortunes for them; the Compact calls the trade looting and the Reavers call it a living." \
   "planet:I:1.1 planet:S:0.9 faction:Reavers:0.7 faction:Driftborn:0.85 faction:Meridian:1.4"
panel "$store/nebula_amber.webp" "rgb(80,30,5)" "rgb(250,170,60)" \
   -fill "rgb(255,150,40)" -stroke "rgb(120,50,10)" -strokewidth 3 \
   -draw "ellipse 52,70 26,22 0,360" -draw "ellipse 80,54 20,18 0,360" \
   -stroke none -fill "rgba(255,240,190,0.8)" -draw "ellipse 46,62 8,5 0,360" -draw "ellipse 76,48 6,4 0,360"
canister "$space/nebula_amber.webp" "rgb(245,150,50)" "rgb(110,45,10)"

echo "wrote $xml and $store"
