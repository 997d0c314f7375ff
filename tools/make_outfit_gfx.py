#!/usr/bin/env python3
"""Draws the outfit images of the default pack and their collision polygons.

    tools/make_outfit_gfx.py               # into dat/
    tools/make_outfit_gfx.py --out DIR     # into another data folder (DIR/gfx/outfit/...)
    tools/make_outfit_gfx.py --check       # remake into a scratch folder, compare with dat/

It writes
  gfx/outfit/store/<name>.webp            128 x 128 store pictures: a tinted panel with
                                          an emblem of the outfit's kind;
  gfx/outfit/space/<name>.webp            projectile sheets of bolts and ammunition,
                                          6 x 6 cells, cell k showing the projectile at
                                          heading k x 10 degrees, counter-clockwise from
                                          screen right (the cell the engine draws for it);
  gfx/outfit/space_polygon/<name>.webp.xml
                                          each sheet's polygons, written by the pack's
                                          polygon tool (tools/make_polygons.py).

The outfit files name these images by their file names ("gfx_store", "gfx"). Every
picture is drawn with ImageMagick's "convert" (Debian's imagemagick) as lossless WebP,
which carries no time stamp, so rerunning the script reproduces the files byte for byte.
"""
import argparse
import concurrent.futures
import filecmp
import os
import subprocess
import sys
import tempfile
from jobs import workers

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POLYGON_TOOL = os.path.join(ROOT, "tools", "make_polygons.py")
GRID = 6            # sheets are GRID x GRID cells, the outfit loader's default
STORE = 128         # store picture size in pixels


def rgba(c, a=1.0):
    """'#rrggbb' and an opacity as an ImageMagick colour."""
    r, g, b = int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16)
    return f"rgba({r},{g},{b},{a:g})"


def group(x, y, angle, body):
    """MVG drawn in a frame moved to (x, y) and turned by angle degrees clockwise on screen."""
    return f"push graphic-context translate {x:g},{y:g} rotate {angle:g} {body} pop graphic-context "


def glow(length, width, colour, core):
    """An elongated glowing bolt pointing right: soft halo, coloured body, white core."""
    return (f"fill {rgba(colour, 0.3)} ellipse 0,0 {length:g},{width:g} 0,360 "
            f"fill {rgba(colour, 0.75)} ellipse 0,0 {length * 0.75:g},{width * 0.62:g} 0,360 "
            f"fill {rgba(core, 0.95)} ellipse {length * 0.15:g},0 {length * 0.42:g},{width * 0.3:g} 0,360 ")


# Projectile shapes, drawn pointing right around the origin. Each fits a circle of
# radius cell/2 - 1 so that no heading leaves its cell.
def shape_bolt(c, s):
    return glow(s * 0.44, s * 0.13, c["body"], c["core"])


def shape_slug(c, s):
    l, w = s * 0.3, s * 0.12
    return (f"fill {rgba(c['glow'], 0.35)} ellipse {-l * 0.5:g},0 {l:g},{w * 0.8:g} 0,360 "
            f"fill {rgba(c['body'])} roundrectangle {-l * 0.7:g},{-w:g} {l * 0.7:g},{w:g} {w * 0.6:g},{w * 0.6:g} "
            f"fill {rgba(c['core'])} ellipse {l * 0.7:g},0 {w * 0.7:g},{w * 0.9:g} 0,360 ")


def shape_orb(c, s):
    r = s * 0.36
    return (f"fill {rgba(c['body'], 0.3)} circle 0,0 {r:g},0 "
            f"fill {rgba(c['body'], 0.8)} circle 0,0 {r * 0.7:g},0 "
            f"fill none stroke {rgba(c['core'], 0.9)} stroke-width {s * 0.06:g} "
            f"arc {-r * 0.8:g},{-r * 0.8:g} {r * 0.8:g},{r * 0.8:g} 200,320 "
            f"arc {-r * 0.55:g},{-r * 0.55:g} {r * 0.55:g},{r * 0.55:g} 20,140 stroke none "
            f"fill {rgba(c['core'])} circle {r * 0.15:g},0 {r * 0.38:g},0 ")


def shape_spark(c, s):
    l, w = s * 0.38, s * 0.16
    return (f"fill {rgba(c['body'], 0.45)} polygon {-l:g},0 0,{-w:g} {l:g},0 0,{w:g} "
            f"fill {rgba(c['core'])} polygon {-l * 0.45:g},0 0,{-w * 0.5:g} {l * 0.7:g},0 0,{w * 0.5:g} ")


def shape_missile(c, s, fat):
    l, w = s * 0.4, s * fat
    fin = w * 1.9
    return (f"fill {rgba(c['glow'], 0.5)} ellipse {-l * 0.95:g},0 {l * 0.22:g},{w * 0.8:g} 0,360 "
            f"fill {rgba(c['fin'])} polygon {-l * 0.75:g},{-fin:g} {-l * 0.35:g},{-w:g} {-l * 0.35:g},{w:g} {-l * 0.75:g},{fin:g} "
            f"fill {rgba(c['body'])} roundrectangle {-l * 0.8:g},{-w:g} {l * 0.6:g},{w:g} {w * 0.5:g},{w * 0.5:g} "
            f"fill {rgba(c['nose'])} polygon {l * 0.55:g},{-w:g} {l * 0.95:g},0 {l * 0.55:g},{w:g} "
            f"fill {rgba(c['core'])} rectangle {-l * 0.1:g},{-w * 0.35:g} {l * 0.3:g},{w * 0.35:g} ")


SHEETS = {
    # name: (shape, cell pixels, colours)
    "pulse_amber": (shape_bolt, 20, {"body": "#ffb13a", "core": "#fff4d8"}),
    "ion_shackle": (shape_bolt, 20, {"body": "#73c8ff", "core": "#e8f8ff"}),
    "slug_grey": (shape_slug, 20, {"body": "#9aa3ad", "glow": "#ff8a3d", "core": "#ffe2b0"}),
    "plasma_cinder": (shape_orb, 30, {"body": "#ff5a2a", "core": "#ffe9a8"}),
    "flak_spark": (shape_spark, 14, {"body": "#ffd54a", "core": "#ffffff"}),
    "plasma_ember": (shape_bolt, 24, {"body": "#ff6b3d", "core": "#ffd9b8"}),
    "rocket_swarm": (lambda c, s: shape_missile(c, s, 0.07), 22,
                     {"body": "#c9ccd2", "fin": "#8a4b3a", "nose": "#d8402c", "glow": "#ffc061", "core": "#e9ecf0"}),
    "missile_harrier": (lambda c, s: shape_missile(c, s, 0.08), 30,
                        {"body": "#dfe3e8", "fin": "#3d6fb0", "nose": "#3d6fb0", "glow": "#9fd0ff", "core": "#ffffff"}),
    "torpedo_warden": (lambda c, s: shape_missile(c, s, 0.1), 40,
                       {"body": "#6d7a66", "fin": "#3b4436", "nose": "#e8d36a", "glow": "#b9f06a", "core": "#a7b59a"}),
}


def sheet_mvg(shape, cell, colours):
    body = shape(colours, cell)
    out = []
    for k in range(GRID * GRID):
        x = (k % GRID) * cell + cell / 2
        y = (k // GRID) * cell + cell / 2
        # Screen y grows downward, so a counter-clockwise heading turns by minus its angle.
        out.append(group(x, y, -10 * k, body))
    return "".join(out)


# Store emblems, drawn on the 128 x 128 panel around its centre.
def em_cannon(c):
    return group(64, 68, -35, f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
                 "roundrectangle -38,-14 6,14 5,5 rectangle 6,-6 38,6 stroke none "
                 f"fill {rgba(c['accent'], 0.45)} ellipse 50,0 14,10 0,360 "
                 f"fill {rgba(c['accent'])} ellipse 48,0 8,5 0,360 ")


def em_turret(c):
    return (f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
            "roundrectangle 28,78 100,98 6,6 ellipse 64,78 26,22 180,360 "
            + group(64, 70, -30, "rectangle 0,-5 44,5 ")
            + f"stroke none fill {rgba(c['accent'])} ellipse 64,70 8,8 0,360 ")


def em_beam(c):
    return (f"stroke {rgba(c['accent'], 0.3)} stroke-width 16 line 40,64 116,64 "
            f"stroke {rgba(c['accent'], 0.7)} stroke-width 8 line 40,64 116,64 "
            f"stroke {rgba('#ffffff', 0.95)} stroke-width 3 line 40,64 116,64 "
            f"stroke {rgba('#202228')} stroke-width 2 fill {rgba(c['metal'])} "
            "roundrectangle 12,46 44,82 6,6 rectangle 44,56 52,72 ")


def em_launcher(c):
    tubes = "".join(f"circle {x},{y} {x + 9},{y} " for x in (42, 64, 86) for y in (54, 78))
    return (f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 roundrectangle 22,36 106,96 10,10 "
            f"fill {rgba('#202228')} stroke none {tubes}"
            f"fill {rgba(c['accent'])} circle 86,78 92,78 ")


def em_ordnance(c, fat):
    w = 7 * fat
    return group(64, 64, -45, f"fill {rgba(c['accent'], 0.5)} ellipse -44,0 10,{w:g} 0,360 "
                 f"fill {rgba(c['accent'])} polygon -36,{-w * 2.2:g} -22,{-w:g} -22,{w:g} -36,{w * 2.2:g} "
                 f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
                 f"roundrectangle -38,{-w:g} 26,{w:g} 4,4 "
                 f"fill {rgba(c['accent'])} polygon 26,{-w:g} 46,0 26,{w:g} ")


def em_bay(c):
    return (f"fill {rgba('#181a20')} stroke {rgba(c['metal'])} stroke-width 6 "
            "roundrectangle 20,40 108,104 30,30 stroke none "
            f"fill {rgba(c['accent'])} polygon 64,56 80,88 64,80 48,88 "
            f"fill {rgba(c['metal'], 0.6)} rectangle 28,96 100,100 ")


def em_fighter(c):
    return (f"fill {rgba(c['accent'], 0.5)} ellipse 64,100 10,8 0,360 "
            f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
            "polygon 64,22 74,60 104,86 74,82 68,96 60,96 54,82 24,86 54,60 "
            f"stroke none fill {rgba(c['accent'])} ellipse 64,52 5,9 0,360 ")


def em_afterburner(c):
    return (f"fill {rgba(c['accent'], 0.35)} ellipse 64,96 22,30 0,360 "
            f"fill {rgba(c['accent'], 0.8)} ellipse 64,90 13,20 0,360 "
            f"fill {rgba('#fff6d8')} ellipse 64,84 6,10 0,360 "
            f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
            "polygon 40,24 88,24 80,70 48,70 rectangle 34,18 94,28 ")


def em_plating(c):
    out = ""
    for i, (x, y) in enumerate(((30, 30), (42, 46), (54, 62))):
        a = 0.6 + 0.2 * i
        out += (f"fill {rgba(c['metal'], a)} stroke {rgba('#202228')} stroke-width 2 "
                f"roundrectangle {x},{y} {x + 46},{y + 36} 4,4 ")
    return out + f"stroke none fill {rgba(c['accent'])} rectangle 62,84 92,88 "


def em_capacitor(c):
    return (f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
            "roundrectangle 36,26 92,104 12,12 rectangle 54,16 74,26 stroke none "
            f"fill {rgba(c['accent'])} polygon 68,38 50,70 62,70 56,94 80,58 67,58 74,38 ")


def em_sensor(c):
    return (f"fill none stroke {rgba(c['accent'], 0.8)} stroke-width 4 "
            "arc 54,22 106,74 250,360 arc 44,12 116,84 255,355 "
            f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
            "polygon 60,104 68,64 76,104 "
            + group(56, 70, -40, "ellipse 0,0 28,12 180,360 ")
            + f"stroke none fill {rgba(c['accent'])} circle 70,52 74,52 ")


def em_weave(c):
    out = f"fill none stroke {rgba(c['metal'])} stroke-width 4 "
    for cx, cy in ((46, 46), (82, 46), (64, 76), (28, 76), (100, 76), (46, 106), (82, 106)):
        pts = " ".join(f"{cx + dx},{cy + dy}" for dx, dy in ((0, -18), (16, -9), (16, 9), (0, 18), (-16, 9), (-16, -9)))
        out += f"polygon {pts} "
    return out + f"stroke none fill {rgba(c['accent'])} circle 64,76 70,76 "


def em_reactor(c):
    return (f"fill {rgba(c['accent'], 0.3)} circle 64,64 104,64 "
            f"fill none stroke {rgba(c['metal'])} stroke-width 5 circle 64,64 96,64 circle 64,64 86,64 "
            f"stroke none fill {rgba(c['accent'])} circle 64,64 78,64 "
            f"fill {rgba('#ffffff', 0.9)} circle 60,60 66,60 ")


def em_drive(c):
    out = ""
    for x in (40, 64, 88):
        out += (f"fill {rgba(c['accent'], 0.6)} ellipse {x},96 9,14 0,360 "
                f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
                f"polygon {x - 12},34 {x + 12},34 {x + 8},84 {x - 8},84 stroke none ")
    return out + f"fill {rgba(c['metal'], 0.8)} rectangle 24,26 104,36 "


def em_frame(c):
    return (f"fill none stroke {rgba(c['metal'])} stroke-width 5 "
            "rectangle 24,30 104,98 line 24,30 64,98 line 64,30 104,98 line 64,30 24,98 line 104,30 64,98 "
            "line 64,30 64,98 "
            f"stroke none fill {rgba(c['accent'])} circle 64,64 70,64 ")


def em_chart(c):
    return (f"fill {rgba(c['metal'])} stroke {rgba('#202228')} stroke-width 2 "
            "polygon 20,30 48,22 80,30 108,22 108,98 80,106 48,98 20,106 "
            f"stroke {rgba('#202228', 0.4)} line 48,22 48,98 line 80,30 80,106 "
            f"stroke {rgba(c['accent'])} stroke-width 3 fill none polyline 32,88 54,60 74,72 96,40 "
            f"stroke none fill {rgba(c['accent'])} circle 32,88 37,88 circle 54,60 59,60 "
            "circle 74,72 79,72 circle 96,40 101,40 ")


def em_localmap(c):
    return (f"fill {rgba('#10161c')} stroke {rgba(c['metal'])} stroke-width 4 circle 64,64 106,64 "
            f"fill none stroke {rgba(c['metal'], 0.5)} stroke-width 2 circle 64,64 92,64 circle 64,64 78,64 "
            f"stroke none fill {rgba(c['accent'], 0.5)} path 'M 64,64 L 64,22 A 42,42 0 0,1 100,43 Z' "
            f"fill {rgba(c['accent'])} circle 84,50 88,50 circle 44,80 47,80 circle 64,64 67,64 ")


def em_licence(c):
    return (f"fill {rgba('#eee8d8')} stroke {rgba('#202228')} stroke-width 2 roundrectangle 16,30 112,98 8,8 "
            f"stroke none fill {rgba(c['metal'])} rectangle 28,44 70,50 rectangle 28,58 64,62 rectangle 28,70 70,74 "
            "rectangle 28,82 58,86 "
            f"fill {rgba(c['accent'])} circle 90,72 104,72 "
            f"fill none stroke {rgba('#ffffff', 0.7)} stroke-width 2 circle 90,72 99,72 ")


EMBLEMS = {
    "cannon": em_cannon, "turret": em_turret, "beam": em_beam, "launcher": em_launcher,
    "rocket": lambda c: em_ordnance(c, 0.8), "missile": lambda c: em_ordnance(c, 1.0),
    "torpedo": lambda c: em_ordnance(c, 1.4), "bay": em_bay, "fighter": em_fighter,
    "afterburner": em_afterburner, "plating": em_plating, "capacitor": em_capacitor,
    "sensor": em_sensor, "weave": em_weave, "reactor": em_reactor, "drive": em_drive,
    "frame": em_frame, "chart": em_chart, "localmap": em_localmap, "licence": em_licence,
}

# Panel tints by family: (dark, light).
TINTS = {
    "weapon": ("#2a1c1c", "#7a5a52"), "ordnance": ("#24221a", "#7a7050"),
    "hangar": ("#1a2028", "#4f6478"), "utility": ("#162420", "#4c7468"),
    "structure": ("#20201e", "#6e6c66"), "core": ("#1a1a2a", "#565a86"),
    "chart": ("#1c2228", "#5a6e7a"), "licence": ("#26201a", "#806a4e"),
}

STORES = {
    # name: (emblem, tint, metal, accent)
    "sparrow_pulse": ("cannon", "weapon", "#b8bec8", "#ffb13a"),
    "shackle_ion": ("cannon", "weapon", "#a0acc0", "#73c8ff"),
    "hammerhead_slug": ("cannon", "weapon", "#8f969e", "#ff8a3d"),
    "cinder_plasma": ("cannon", "weapon", "#6a6f78", "#ff5a2a"),
    "lattice_flak": ("turret", "weapon", "#b0b4a8", "#ffd54a"),
    "ember_plasma": ("turret", "weapon", "#7e8088", "#ff6b3d"),
    "glint_ion": ("beam", "weapon", "#a8b4c4", "#73c8ff"),
    "aurora_arc": ("beam", "weapon", "#8c8aa0", "#c79bff"),
    "swarm_pod": ("launcher", "weapon", "#a9aca2", "#d8402c"),
    "harrier_rack": ("launcher", "weapon", "#b9c2cc", "#3d6fb0"),
    "warden_turret": ("launcher", "weapon", "#6d7a66", "#e8d36a"),
    "swarm_rocket": ("rocket", "ordnance", "#c9ccd2", "#d8402c"),
    "harrier_missile": ("missile", "ordnance", "#dfe3e8", "#3d6fb0"),
    "warden_torpedo": ("torpedo", "ordnance", "#8a9880", "#e8d36a"),
    "wisp_bay": ("bay", "hangar", "#9aa8b8", "#7fd6ff"),
    "wisp_fighter": ("fighter", "hangar", "#c4ccd6", "#7fd6ff"),
    "kindle_afterburner": ("afterburner", "utility", "#a8aeb4", "#ff9a3a"),
    "torchline_afterburner": ("afterburner", "utility", "#7c828a", "#ff6a2a"),
    "shield_capacitor": ("capacitor", "utility", "#9cb0c0", "#6ad0ff"),
    "wideband_sensor": ("sensor", "utility", "#b4bcc4", "#8dff9a"),
    "overcharge_capacitor": ("capacitor", "utility", "#a89c8c", "#ffe14a"),
    "layered_plating": ("plating", "structure", "#9a9c9e", "#d0a860"),
    "adaptive_weave": ("weave", "structure", "#8fa4a0", "#5ef0c8"),
    "glowcell_reactor": ("reactor", "core", "#9aa0c8", "#ffd060"),
    "furnace_reactor": ("reactor", "core", "#8088b8", "#ff9f40"),
    "sunforge_reactor": ("reactor", "core", "#6a70a8", "#ff6a30"),
    "skipjack_drive": ("drive", "core", "#a8aec8", "#7ad0ff"),
    "longhaul_drive": ("drive", "core", "#8c94b8", "#5aa0ff"),
    "colossus_drive": ("drive", "core", "#7078a4", "#a07aff"),
    "lightweave_frame": ("frame", "core", "#b0b4c8", "#c0e0ff"),
    "ribbed_frame": ("frame", "core", "#9098b4", "#a0c0e8"),
    "keelbeam_frame": ("frame", "core", "#767ea0", "#8098d0"),
    "meridian_chart": ("chart", "chart", "#d8d2c0", "#5a8fd8"),
    "local_survey": ("localmap", "chart", "#8ab0c0", "#8dff9a"),
    "heavy_ordnance_licence": ("licence", "licence", "#5a4a3a", "#c8402c"),
    "capital_hull_licence": ("licence", "licence", "#4a4a3a", "#d8a030"),
    "frontier_chart": ("chart", "chart", "#d0c8b0", "#d8a040"),
    "driftborn_notes": ("chart", "chart", "#b8d0cc", "#40b0a0"),
    "reinforced_bulkheads": ("plating", "structure", "#84888c", "#a0b0c0"),
    "cargo_pod": ("frame", "structure", "#a89c84", "#e0c070"),
    "aegis_shield": ("capacitor", "utility", "#8ca0c0", "#4aa8ff"),
    "lodestar_compass": ("sensor", "utility", "#c8b890", "#ffb040"),
    # The picture of every map outfit the map-outfit editor writes.
    "map": ("chart", "chart", "#c8ccd0", "#8ab8e0"),
}


def run(args):
    subprocess.run(args, check=True)


def write_store(path, emblem, tint, metal, accent):
    dark, light = TINTS[tint]
    mvg = EMBLEMS[emblem]({"metal": metal, "accent": accent})
    run(["convert", "-size", f"{STORE}x{STORE}", f"gradient:{light}-{dark}",
         "(", "-size", f"{STORE}x{STORE}", "xc:none", "-fill", "white",
         "-draw", f"roundrectangle 3,3 {STORE - 4},{STORE - 4} 14,14", ")",
         "-alpha", "set", "-compose", "DstIn", "-composite", "-compose", "Over",
         "-fill", "none", "-stroke", "rgba(255,255,255,0.3)", "-strokewidth", "2",
         "-draw", f"roundrectangle 4,4 {STORE - 5},{STORE - 5} 13,13",
         "-stroke", "none", "-draw", mvg,
         "-define", "webp:lossless=true", path])


def write_sheet(path, shape, cell, colours):
    size = cell * GRID
    run(["convert", "-size", f"{size}x{size}", "xc:none", "-draw", sheet_mvg(shape, cell, colours),
         "-define", "webp:lossless=true", path])


def generate(data):
    store = os.path.join(data, "gfx", "outfit", "store")
    space = os.path.join(data, "gfx", "outfit", "space")
    polygons = os.path.join(data, "gfx", "outfit", "space_polygon")
    for d in (store, space, polygons):
        os.makedirs(d, exist_ok=True)

    def sheet_and_polygons(name, shape, cell, colours):
        sheet = os.path.join(space, name + ".webp")
        write_sheet(sheet, shape, cell, colours)
        run([sys.executable, POLYGON_TOOL, "--sx", str(GRID), "--sy", str(GRID), sheet,
             os.path.join(polygons, name + ".webp.xml")])

    # Each picture is its own "convert" run: several run side by side.
    with concurrent.futures.ThreadPoolExecutor(workers()) as pool:
        jobs = [pool.submit(write_store, os.path.join(store, name + ".webp"), emblem, tint, metal, accent)
                for name, (emblem, tint, metal, accent) in STORES.items()]
        jobs += [pool.submit(sheet_and_polygons, name, shape, cell, colours)
                 for name, (shape, cell, colours) in SHEETS.items()]
        for job in jobs:
            job.result()  # a failed run raises here


def expected_files():
    files = [os.path.join("store", n + ".webp") for n in STORES]
    files += [os.path.join("space", n + ".webp") for n in SHEETS]
    files += [os.path.join("space_polygon", n + ".webp.xml") for n in SHEETS]
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "dat"), help="data folder to write into")
    ap.add_argument("--check", action="store_true", help="remake into a scratch folder and compare with dat/")
    args = ap.parse_args()
    if not args.check:
        generate(args.out)
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        generate(tmp)
        bad = []
        for f in expected_files():
            mine = os.path.join(ROOT, "dat", "gfx", "outfit", f)
            if not os.path.exists(mine) or not filecmp.cmp(mine, os.path.join(tmp, "gfx", "outfit", f), shallow=False):
                bad.append(f)
        if bad:
            print("outfit images differ from the generator's output: " + ", ".join(bad), file=sys.stderr)
            return 1
    print(f"{len(expected_files())} outfit images match the generator")
    return 0


if __name__ == "__main__":
    sys.exit(main())
