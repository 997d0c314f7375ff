#!/usr/bin/env python3
# Writes the fixture sheet: 8 x 8 cells of 8 x 8 pixels, cell k (column k mod 8,
# row k div 8 from the top) filled with rgb(4k, 255 - 4k, 128), so a pixel tells
# which frame it came from. Run from this folder; needs ImageMagick.
import subprocess

args = ["convert", "-size", "64x64", "xc:none"]
for k in range(64):
    x, y = (k % 8) * 8, (k // 8) * 8
    args += ["-fill", f"rgb({4 * k},{255 - 4 * k},128)", "-draw", f"rectangle {x},{y} {x + 7},{y + 7}"]
args += ["-define", "png:exclude-chunks=date,time", "PNG32:pack/gfx/ship/courier/courier_mk2.png"]
subprocess.run(args, check=True)
for out in ["pack/gfx/ship/courier/courier.webp", "pack/gfx/ship/courier/courier_engine.webp"]:
    subprocess.run(["convert", "pack/gfx/ship/courier/courier_mk2.png", "-define", "webp:lossless=true", out],
                   check=True)
