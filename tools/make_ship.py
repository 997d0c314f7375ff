#!/usr/bin/python3
"""The ship generator: draws a ship class's graphics from a hull description.

    tools/make_ship.py [--out DATA_DIR] [--check] [DESCRIPTION.json ...]

For every description (default: every tools/ships/*.json) it writes, below DATA_DIR
(default: the repository's dat/), for the graphics name G with B the part of G before
its first "_" (all of G when it has none):

    gfx/ship/B/G.png          the sprite sheet: sx x sy frames, one per heading
    gfx/ship/B/G_engine.png   the same ship with its engines lit, on the same grid
    gfx/ship/B/G_comm.png     the communication portrait
    gfx/ship_polygon/G.xml    one collision polygon per frame, from the same outline

Frames: frame n (row-major from the top left, column n mod sx, row n div sx) shows
the ship heading n x 2 pi / (sx x sy) radians, counter-clockwise from screen right,
the frame the engine picks for that heading. The view is tilted like the engine's
mounts: a ship-frame point (x forward, y to port) at heading a lands at
    X = x cos a - y sin a,   Y = (x sin a + y cos a) / sqrt 2
game units from the frame's centre (Y upward). The polygon of a frame is that image
of the hull outline pushed half a unit outward, so every pixel the sprite covers
lies inside it (or within a pixel of it).

--check draws everything into a scratch folder and compares it byte for byte with
DATA_DIR: exit status 1 and the differing files when they differ.

Runs on Debian's python3 with python3-pil. The output is deterministic: no time or
text chunks in the PNG files, and the same drawing every run.
"""
import argparse
import concurrent.futures
import filecmp
import glob
import json
import math
import os
import shutil
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFilter
from jobs import workers

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SS = 4                        # supersampling factor of every drawing
SQRT1_2 = 0.7071067811865476  # the view's vertical foreshortening
POLY_GROW = 0.5               # polygons reach this far beyond the outline, in units
LIGHT = (-0.6, 0.8)           # towards the light on screen (x right, y up)
COMM_HEADING = 0.75 * math.pi # the portrait shows the ship nose up and to the left


class DescriptionError(Exception):
    pass


def colour(text):
    text = text.lstrip("#")
    if len(text) != 6:
        raise DescriptionError(f"colour '{text}' is not #rrggbb")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def scaled(c, k):
    return tuple(max(0, min(255, int(round(v * k)))) for v in c)


def mirrored(points):
    """Port-side points from the nose to the tail (both on the centre line) and
    the starboard side back to the nose."""
    pts = [tuple(map(float, p)) for p in points]
    back = [(x, -y) for x, y in reversed(pts) if y != 0.0]
    return pts + back


def shapes(spec):
    """A detail's polygons. "mirror": a shape that starts and ends on the centre line
    is completed by its mirror image; any other shape gets a mirrored twin."""
    pts = [tuple(map(float, p)) for p in spec["points"]]
    if not spec.get("mirror", False):
        return [pts]
    if pts[0][1] == 0.0 and pts[-1][1] == 0.0:
        return [mirrored(pts)]
    return [pts, [(x, -y) for x, y in pts]]


def circle(cx, cy, r, n=20):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def segments_cross(a, b, c, d):
    def orient(p, q, r):
        v = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        return (v > 1e-12) - (v < -1e-12)
    return orient(a, b, c) * orient(a, b, d) < 0 and orient(c, d, a) * orient(c, d, b) < 0


def check_simple(loop, what):
    n = len(loop)
    if n < 3:
        raise DescriptionError(f"{what} needs at least 3 points")
    for i in range(n):
        for j in range(i + 2, n):
            if i == 0 and j == n - 1:
                continue
            if segments_cross(loop[i], loop[(i + 1) % n], loop[j], loop[(j + 1) % n]):
                raise DescriptionError(f"{what} crosses itself (edges {i} and {j})")


def area2(loop):
    return sum(loop[i - 1][0] * loop[i][1] - loop[i][0] * loop[i - 1][1] for i in range(len(loop)))


def grow(loop, d):
    """The closed polygon moved outward by d: mitred corners, bevelled where a mitre
    would reach more than 2 d."""
    n = len(loop)
    turn = 1.0 if area2(loop) > 0 else -1.0

    def normal(a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy) or 1.0
        return (turn * dy / length, -turn * dx / length)

    out = []
    for i in range(n):
        p = loop[i]
        n1 = normal(loop[i - 1], p)
        n2 = normal(p, loop[(i + 1) % n])
        bx, by = n1[0] + n2[0], n1[1] + n2[1]
        blen = math.hypot(bx, by)
        cos_half = blen / 2.0
        if blen > 1e-9 and d / cos_half <= 2.0 * d:
            k = d / cos_half / blen
            out.append((p[0] + bx * k, p[1] + by * k))
        else:
            out.append((p[0] + n1[0] * d, p[1] + n1[1] * d))
            out.append((p[0] + n2[0] * d, p[1] + n2[1] * d))
    return out


class Ship:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
        self.path = path
        try:
            self.gfx = d["gfx"]
            self.cell = int(d["cell"])
            self.sx = int(d.get("sx", 8))
            self.sy = int(d.get("sy", 8))
            self.comm = int(d.get("comm", 256))
            self.hull = mirrored(d["hull"]) if d.get("mirror", True) else [tuple(map(float, p)) for p in d["hull"]]
            cols = d["colours"]
            self.c_hull = colour(cols["hull"])
            self.c_glow = colour(cols["glow"])
            self.c_nozzle = colour(cols.get("nozzle", "#202428"))
            self.palette = {k: colour(v) for k, v in cols.items()}
            self.details = [(self.palette[s["colour"]], pts) for s in d.get("details", []) for pts in shapes(s)]
            self.lines = [[tuple(map(float, p)) for p in ln] for ln in d.get("lines", [])]
            self.engines = []
            for e in d.get("engines", []):
                x, y, r, length = (float(v) for v in e)
                self.engines.append((x, y, r, length))
                if y != 0.0 and d.get("mirror", True):
                    self.engines.append((x, -y, r, length))
        except KeyError as e:
            raise DescriptionError(f"{path}: missing {e}") from None
        if self.cell < 8 or self.cell % 2 or self.sx < 1 or self.sy < 1:
            raise DescriptionError(f"{path}: the cell must be an even size of at least 8, the grid at least 1 x 1")
        check_simple(self.hull, f"{path}: the hull")
        # Everything, engine plumes included, must fit the frame at every heading.
        reach = max(math.hypot(x, y) for x, y in self.hull)
        for x, y, r, length in self.engines:
            reach = max(reach, math.hypot(x - length, y) + r, math.hypot(x, y) + r)
        if reach + 1.0 > self.cell / 2:
            raise DescriptionError(f"{path}: the ship reaches {reach:.1f} units from its centre; "
                                   f"a cell of {self.cell} holds {self.cell / 2 - 1:.1f}")

    @property
    def folder(self):
        return self.gfx.split("_", 1)[0]


def project(points, a):
    """Ship-frame points seen at heading a: game units from the frame centre, y up."""
    c, s = math.cos(a), math.sin(a)
    return [(x * c - y * s, (x * s + y * c) * SQRT1_2) for x, y in points]


class Canvas:
    """One frame drawn SS times larger; points are game units from the centre."""

    def __init__(self, size, scale=1.0):
        self.size = size
        self.scale = scale
        self.big = size * SS

    def px(self, pts):
        # PIL's integer coordinates are pixel centres, hence the half pixel.
        h = self.size / 2
        return [((h + x * self.scale) * SS - 0.5, (h - y * self.scale) * SS - 0.5) for x, y in pts]


def light_gradient(size):
    """Brighter towards the light, darker away from it: fixed on screen, so the
    lighting stays put while the ship turns."""
    img = Image.new("L", (size, size))
    h = size / 2
    data = []
    for j in range(size):
        for i in range(size):
            u = ((i + 0.5 - h) * LIGHT[0] + (h - j - 0.5) * LIGHT[1]) / h
            data.append(max(0, min(255, int(round(255 * (0.86 + 0.14 * u))))))
    img.putdata(data)
    return img


def draw_ship(ship, a, size, scale, lit, gradient):
    """One frame: RGBA of size x size, the ship at heading a, engines lit or not."""
    cv = Canvas(size, scale)
    hull = project(ship.hull, a)

    # Colours on an opaque ground of the hull colour, so edge pixels never mix in black.
    rgb = Image.new("RGB", (cv.big, cv.big), ship.c_hull)
    d = ImageDraw.Draw(rgb)
    for col, pts in ship.details:
        d.polygon(cv.px(project(pts, a)), fill=col)
    line_w = max(1, int(round(SS * 0.8 * scale)))
    for ln in ship.lines:
        d.line(cv.px(project(ln, a)), fill=scaled(ship.c_hull, 0.62), width=line_w)
    for x, y, r, _ in ship.engines:
        ring = circle(x, y, r)
        d.polygon(cv.px(project(ring, a)), fill=ship.c_nozzle)
        if lit:
            d.polygon(cv.px(project(circle(x, y, r * 0.65), a)), fill=scaled(ship.c_glow, 1.25))
    # A bevel along the outline, lit by the way each edge faces.
    turn = 1.0 if area2(hull) > 0 else -1.0
    bevel = max(SS, int(round(SS * 1.6 * scale)))
    pix = cv.px(hull)
    n = len(hull)
    for i in range(n):
        p, q = hull[i], hull[(i + 1) % n]
        dx, dy = q[0] - p[0], q[1] - p[1]
        length = math.hypot(dx, dy) or 1.0
        nx, ny = turn * dy / length, -turn * dx / length
        k = 1.0 + 0.45 * (nx * LIGHT[0] + ny * LIGHT[1])
        d.line([pix[i], pix[(i + 1) % n]], fill=scaled(ship.c_hull, k), width=bevel)

    mask = Image.new("L", (cv.big, cv.big), 0)
    ImageDraw.Draw(mask).polygon(pix, fill=255)

    rgb = rgb.resize((size, size), Image.BOX)
    rgb = ImageChops.multiply(rgb, Image.merge("RGB", (gradient, gradient, gradient)))
    alpha = mask.resize((size, size), Image.BOX)
    frame = rgb.convert("RGBA")
    frame.putalpha(alpha)
    if not lit or not ship.engines:
        return frame

    # Engine plumes behind the hull: a wide soft glow and a bright core.
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    for tint, width, alpha_max in ((ship.c_glow, 1.0, 200), (scaled(ship.c_glow, 1.6), 0.5, 235)):
        glow = Image.new("L", (cv.big, cv.big), 0)
        g = ImageDraw.Draw(glow)
        for x, y, r, length in ship.engines:
            rr = r * width
            # A teardrop: round at the nozzle, tapering to a point behind it.
            plume = [(x + rr * math.cos(t), y + rr * math.sin(t))
                     for t in (math.pi * (i / 12.0 - 0.5) for i in range(13))]
            plume.append((x - length * width, y))
            g.polygon(cv.px(project(plume, a)), fill=alpha_max)
        glow = glow.filter(ImageFilter.GaussianBlur(SS * 1.2 * scale)).resize((size, size), Image.BOX)
        layer = Image.new("RGBA", (size, size), tint + (0,))
        layer.putalpha(glow)
        out = Image.alpha_composite(out, layer)
    return Image.alpha_composite(out, frame)


def frame_polygon(ship, a):
    return grow(project(ship.hull, a), POLY_GROW)


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # No pnginfo, no timestamps: the same picture gives the same bytes.
    img.save(path, format="PNG", optimize=False, compress_level=9)


def generate(ship, out_dir):
    n = ship.sx * ship.sy
    step = 2 * math.pi / n
    c = ship.cell
    gradient = light_gradient(c)
    sheet = Image.new("RGBA", (c * ship.sx, c * ship.sy), (0, 0, 0, 0))
    engine = Image.new("RGBA", (c * ship.sx, c * ship.sy), (0, 0, 0, 0))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<polygons>"]
    for k in range(n):
        a = k * step
        col, row = k % ship.sx, k // ship.sx
        sheet.paste(draw_ship(ship, a, c, 1.0, False, gradient), (col * c, row * c))
        engine.paste(draw_ship(ship, a, c, 1.0, True, gradient), (col * c, row * c))
        poly = frame_polygon(ship, a)
        lines += [" <polygon>",
                  f"  <x>{','.join(fmt(x) for x, _ in poly)}</x>",
                  f"  <y>{','.join(fmt(y) for _, y in poly)}</y>",
                  " </polygon>"]
    lines.append("</polygons>")

    base = os.path.join(out_dir, "gfx", "ship", ship.folder, ship.gfx)
    save_png(sheet, base + ".png")
    save_png(engine, base + "_engine.png")
    # The portrait: the ship filling most of the picture.
    reach = max(math.hypot(x, y) for x, y in ship.hull)
    scale = ship.comm * 0.46 / reach
    save_png(draw_ship(ship, COMM_HEADING, ship.comm, scale, False, light_gradient(ship.comm)), base + "_comm.png")
    poly_path = os.path.join(out_dir, "gfx", "ship_polygon", ship.gfx + ".xml")
    os.makedirs(os.path.dirname(poly_path), exist_ok=True)
    with open(poly_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return [base + ".png", base + "_engine.png", base + "_comm.png", poly_path]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "dat"), help="data folder to write into")
    ap.add_argument("--check", action="store_true", help="compare with the data folder instead of writing")
    ap.add_argument("descriptions", nargs="*")
    args = ap.parse_args()
    paths = args.descriptions or sorted(glob.glob(os.path.join(ROOT, "tools", "ships", "*.json")))
    if not paths:
        print("no ship descriptions", file=sys.stderr)
        return 1
    try:
        ships = [Ship(p) for p in paths]
    except DescriptionError as e:
        print(e, file=sys.stderr)
        return 1

    if not args.check:
        for ship in ships:
            for f in generate(ship, args.out):
                print("wrote", os.path.relpath(f, args.out))
        return 0

    scratch = tempfile.mkdtemp(prefix="make_ship_")
    try:
        bad = []
        # Ships are drawn side by side, each in a process of its own (drawing is
        # Python code, which threads would run one at a time).
        with concurrent.futures.ProcessPoolExecutor(workers()) as pool:
            made = list(pool.map(generate, ships, [scratch] * len(ships)))
        for files in made:
            for f in files:
                rel = os.path.relpath(f, scratch)
                mine = os.path.join(args.out, rel)
                if not os.path.exists(mine) or not filecmp.cmp(f, mine, shallow=False):
                    bad.append(rel)
        for rel in bad:
            print("differs from a fresh run:", rel, file=sys.stderr)
        print(f"{len(ships)} ships checked, {len(bad)} files differ")
        return 1 if bad else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
