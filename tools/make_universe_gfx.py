#!/usr/bin/env python3
"""Draws the images of the default universe under dat/gfx/planet/:

    space/<planet>.webp          planets and stations as seen in space
    exterior/<planet>.webp       the landing window's picture, 400 x 400
    space/jumppoint.webp         jump points, a 4 x 4 sheet of 128-pixel cells;
                                 cell n (row-major from the top left) glows
                                 towards n x 22.5 degrees, counted anticlockwise
                                 from east, y up
    space/jumpbuoy.webp          the beacon that marks express jumps
    space/asteroid/<kind><i>.webp  asteroid pictures of each kind
    space/asteroid/debris/*.webp specks drawn over a field

Everything is computed from fixed seeds in plain python3 and handed to
ImageMagick's "convert" as raw RGBA, written as lossless WebP: rerunning the
script writes the same bytes. Run it from anywhere: tools/make_universe_gfx.py
"""
import math
import os
import random
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dat", "gfx", "planet")
SPACE = os.path.join(ROOT, "space")
EXTERIOR = os.path.join(ROOT, "exterior")
ASTEROID = os.path.join(SPACE, "asteroid")
DEBRIS = os.path.join(ASTEROID, "debris")

LIGHT = (-0.55, 0.45, 0.70)          # where the light falls from, y up
_n = math.sqrt(sum(c * c for c in LIGHT))
LIGHT = tuple(c / _n for c in LIGHT)


# --- small helpers -----------------------------------------------------------

def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def smooth(e0, e1, v):
    t = clamp((v - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def ramp(stops, t):
    """Colour at t of a list of (position, colour) stops in rising order."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


def rgb(*c):
    return tuple(v / 255.0 for v in c)


class Image:
    """Straight-alpha RGBA floats, written out as 8-bit lossless WebP."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def over(self, x, y, col, a):
        """Paints col with coverage a over the pixel (Porter-Duff over)."""
        if a <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        p = self.px[y * self.w + x]
        a = min(a, 1.0)
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (col[i] * a + p[i] * p[3] * (1 - a)) / out_a
        p[3] = out_a

    def add(self, x, y, col, k):
        """Adds light: brightens the pixel and makes it at least as opaque as k."""
        if k <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        p = self.px[y * self.w + x]
        if p[3] <= 0:
            p[0], p[1], p[2], p[3] = col[0], col[1], col[2], min(k, 1.0)
            return
        for i in range(3):
            p[i] = min(1.0, p[i] + col[i] * k)
        p[3] = max(p[3], min(k, 1.0))

    def save(self, path):
        out = bytearray()
        for p in self.px:
            a = clamp(p[3])
            out += bytes((int(clamp(p[0]) * 255 + 0.5), int(clamp(p[1]) * 255 + 0.5),
                          int(clamp(p[2]) * 255 + 0.5), int(a * 255 + 0.5)))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["convert", "-size", "%dx%d" % (self.w, self.h), "-depth", "8", "rgba:-",
                        "-define", "webp:lossless=true", "-define", "webp:exact=true", path],
                       input=bytes(out), check=True)
        print("wrote", os.path.relpath(path, os.path.join(ROOT, "..", "..", "..")))


class Waves:
    """Cheap smooth noise: a sum of plane waves in random directions, with the
    amplitude falling as the frequency rises. Values lie roughly in [0, 1]."""

    def __init__(self, seed, count, fmin, fmax, falloff=1.0, dims=3):
        r = random.Random(seed)
        self.waves = []
        total = 0.0
        for i in range(count):
            f = fmin * (fmax / fmin) ** (i / max(count - 1, 1))
            if dims == 3:
                z = 2 * r.random() - 1
                t = 2 * math.pi * r.random()
                s = math.sqrt(1 - z * z)
                d = (s * math.cos(t) * f, s * math.sin(t) * f, z * f)
            else:
                t = 2 * math.pi * r.random()
                d = (math.cos(t) * f, math.sin(t) * f, 0.0)
            a = f ** -falloff
            self.waves.append((d[0], d[1], d[2], 2 * math.pi * r.random(), a))
            total += a
        self.norm = 0.5 / (total * 0.55)

    def __call__(self, x, y, z=0.0):
        s = 0.0
        for dx, dy, dz, ph, a in self.waves:
            s += a * math.sin(dx * x + dy * y + dz * z + ph)
        return clamp(0.5 + s * self.norm)


# --- planets -----------------------------------------------------------------

def sphere(size, surface, atmosphere=None, ring=None, tilt=0.0):
    """A lit sphere filling most of the image. surface(x, y, z) gives the colour
    at a point of the unit sphere (x right, y up, z towards the viewer);
    atmosphere is (colour, strength) for a rim glow."""
    img = Image(size, size)
    c = size / 2.0
    rad = c * (0.86 if atmosphere else 0.96)
    ct, st = math.cos(tilt), math.sin(tilt)
    for py in range(size):
        for px in range(size):
            dx = (px + 0.5 - c) / rad
            dy = (c - (py + 0.5)) / rad
            d2 = dx * dx + dy * dy
            d = math.sqrt(d2)
            if d < 1.0 + 1.0 / rad:
                cover = clamp((1.0 - d) * rad + 0.5)
                nz = math.sqrt(max(0.0, 1.0 - d2))
                # the surface may be tilted against the view
                sx, sy = dx * ct - dy * st, dx * st + dy * ct
                col = surface(sx, sy, nz)
                lam = dx * LIGHT[0] + dy * LIGHT[1] + nz * LIGHT[2]
                shade = 0.05 + 0.95 * smooth(-0.15, 0.75, lam)
                col = tuple(v * shade for v in col)
                if atmosphere:
                    acol, k = atmosphere
                    rim = (1.0 - nz) ** 2.5 * k * smooth(-0.3, 0.6, lam)
                    col = tuple(min(1.0, v + a * rim) for v, a in zip(col, acol))
                img.over(px, py, col, cover)
            if atmosphere and 1.0 - 1.0 / rad < d < 1.13:
                acol, k = atmosphere
                lam = (dx * LIGHT[0] + dy * LIGHT[1]) / max(d, 1e-6)
                glow = (1.0 - (d - 1.0) / 0.13) ** 2 * k * 0.8 * smooth(-0.5, 0.7, lam)
                if d < 1.0:
                    continue
                img.over(px, py, acol, clamp(glow))
    return img


def temperate(seed):
    land = Waves(seed, 14, 1.6, 24, 1.1)
    warp = Waves(seed + 1, 6, 1.5, 6, 1.0)
    cloud = Waves(seed + 2, 14, 2.5, 40, 0.9)
    def f(x, y, z):
        w = warp(x, y, z) - 0.5
        h = land(x + w, y - w, z + w)
        if h < 0.47:
            col = mix(rgb(12, 34, 92), rgb(34, 92, 150), smooth(0.3, 0.47, h))
        else:
            col = ramp([(0.47, rgb(196, 186, 130)), (0.5, rgb(64, 122, 52)),
                        (0.64, rgb(48, 94, 40)), (0.72, rgb(120, 104, 72)),
                        (0.8, rgb(210, 210, 214))], h)
        polar = smooth(0.78, 0.9, abs(y) + 0.12 * (h - 0.5))
        col = mix(col, rgb(236, 242, 250), polar)
        cl = cloud(x * 1.3, y, z)
        col = mix(col, rgb(250, 250, 252), smooth(0.58, 0.76, cl) * 0.8)
        return col
    return f


def ice_moon(seed):
    base = Waves(seed, 10, 2, 16, 1.0)
    cracks = Waves(seed + 1, 16, 3, 30, 0.7)
    def f(x, y, z):
        b = base(x, y, z)
        col = mix(rgb(150, 178, 196), rgb(232, 242, 248), smooth(0.3, 0.7, b))
        c = abs(cracks(x, y, z) - 0.5)
        col = mix(col, rgb(40, 110, 120), (1 - smooth(0.0, 0.035, c)) * 0.75)
        return col
    return f


def barren(seed, craters=34):
    ground = Waves(seed, 14, 2, 30, 1.0)
    r = random.Random(seed + 7)
    pits = []
    for _ in range(craters):
        z = 2 * r.random() - 1
        t = 2 * math.pi * r.random()
        s = math.sqrt(1 - z * z)
        pits.append((s * math.cos(t), s * math.sin(t), z, 0.04 + 0.16 * r.random() ** 2))
    def f(x, y, z):
        g = ground(x, y, z)
        col = ramp([(0.2, rgb(70, 62, 56)), (0.5, rgb(128, 116, 102)), (0.8, rgb(170, 160, 146))], g)
        for cx, cy, cz, cr in pits:
            dd = math.sqrt((x - cx) ** 2 + (y - cy) ** 2 + (z - cz) ** 2) / cr
            if dd < 1.25:
                if dd < 1.0:
                    col = tuple(v * (0.55 + 0.35 * dd * dd) for v in col)
                else:
                    col = tuple(min(1.0, v * (1.0 + 0.35 * (1.25 - dd) / 0.25)) for v in col)
        return col
    return f


def gas_giant(seed):
    turb = Waves(seed, 10, 2, 18, 0.9)
    def f(x, y, z):
        t = turb(x, y, z) - 0.5
        lat = y + 0.06 * t
        b = 0.5 + 0.5 * math.sin(lat * 15.0 + 2.0 * t) * math.cos(lat * 4.0)
        col = ramp([(0.0, rgb(120, 66, 34)), (0.35, rgb(196, 132, 70)),
                    (0.7, rgb(232, 204, 150)), (1.0, rgb(246, 234, 208))], b)
        # a storm oval in the southern bands
        sx, sy = (x - 0.25) / 0.2, (y + 0.32) / 0.09
        s = sx * sx + sy * sy
        if s < 1.0:
            col = mix(col, rgb(170, 72, 40), (1 - s) ** 0.5 * 0.8)
        return col
    return f


def ocean(seed):
    """A water world with scattered island chains and heavy cloud."""
    land = Waves(seed, 14, 2.2, 30, 1.1)
    cloud = Waves(seed + 2, 14, 2.5, 40, 0.9)
    def f(x, y, z):
        h = land(x, y, z)
        if h < 0.62:
            col = mix(rgb(8, 30, 80), rgb(30, 110, 160), smooth(0.35, 0.62, h))
        else:
            col = ramp([(0.62, rgb(210, 200, 150)), (0.66, rgb(60, 130, 70)), (0.8, rgb(40, 90, 50))], h)
        cl = cloud(x * 1.4, y * 0.8, z)
        col = mix(col, rgb(248, 250, 252), smooth(0.5, 0.72, cl) * 0.85)
        return col
    return f


def desert(seed):
    """Dunes and dry basins in bands of ochre."""
    ground = Waves(seed, 12, 1.8, 26, 1.0)
    dunes = Waves(seed + 1, 10, 6, 12, 0.5)
    def f(x, y, z):
        g = ground(x, y, z)
        d = 0.5 + 0.5 * math.sin(20 * x + 8 * y + 6 * (dunes(x, y, z) - 0.5))
        col = ramp([(0.2, rgb(120, 70, 40)), (0.5, rgb(196, 140, 80)), (0.8, rgb(232, 200, 140))], g)
        col = tuple(v * (0.9 + 0.1 * d) for v in col)
        basin = smooth(0.7, 0.78, 1 - g)
        return mix(col, rgb(236, 230, 214), basin * 0.7)
    return f


# --- stations ----------------------------------------------------------------

def station(size, parts, seed):
    """A station seen from above, drawn from simple parts with 3 x 3 samples per
    pixel. parts are (kind, parameters, colour) in drawing order:
    ("disc", (cx, cy, r)), ("ring", (cx, cy, r0, r1)),
    ("bar", (cx, cy, length, width, angle_degrees)), ("panel", same as bar),
    all in units of the image's half width."""
    img = Image(size, size)
    c = size / 2.0
    r = random.Random(seed)
    lights = [(2 * r.random() - 1, 2 * r.random() - 1) for _ in range(220)]

    def inside(kind, p, x, y):
        if kind == "disc":
            return (x - p[0]) ** 2 + (y - p[1]) ** 2 <= p[2] ** 2
        if kind == "ring":
            d = (x - p[0]) ** 2 + (y - p[1]) ** 2
            return p[2] ** 2 <= d <= p[3] ** 2
        a = math.radians(p[4])
        u = (x - p[0]) * math.cos(a) + (y - p[1]) * math.sin(a)
        v = -(x - p[0]) * math.sin(a) + (y - p[1]) * math.cos(a)
        return abs(u) <= p[2] / 2 and abs(v) <= p[3] / 2

    n = 3
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n - c) / c
                    y = (c - (py + (sy + 0.5) / n)) / c
                    col = None
                    for kind, p, pc in parts:
                        if inside(kind, p, x, y):
                            if kind == "panel":
                                a = math.radians(p[4])
                                u = (x - p[0]) * math.cos(a) + (y - p[1]) * math.sin(a)
                                v = -(x - p[0]) * math.sin(a) + (y - p[1]) * math.cos(a)
                                grid = (abs(math.sin(u * 60)) < 0.25) or (abs(math.sin(v * 60)) < 0.25)
                                col = tuple(k * (0.6 if grid else 1.0) for k in pc)
                            else:
                                # hull: brighter towards the light, a little plating
                                shade = 0.75 + 0.25 * (x * LIGHT[0] + y * LIGHT[1]) / 0.72
                                plate = 0.93 if (int((x + 2) * 24) + int((y + 2) * 24)) % 5 == 0 else 1.0
                                col = tuple(k * shade * plate for k in pc)
                    if col is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += col[i]
            if hits:
                img.over(px, py, tuple(v / hits for v in acc), hits / (n * n))
    # running lights on the hull
    for lx, ly in lights:
        px, py = int(c + lx * c), int(c - ly * c)
        if 0 <= px < size and 0 <= py < size and img.px[py * size + px][3] > 0.9:
            warm = (lx * 7 + ly * 3) % 1.0 < 0.5
            img.add(px, py, rgb(255, 220, 150) if warm else rgb(170, 220, 255), 0.9)
    return img


# --- landing pictures --------------------------------------------------------

def terrain_line(seed, width, base, amp, rough):
    w = Waves(seed, 10, 0.01, 0.01 * rough, 1.0, dims=2)
    return [base - amp * (w(x, 0.3 * x) - 0.5) * 2 for x in range(width)]


def scene(name, sky, layers, body=None, stars=0, towers=None, haze=None, seed=1):
    """A landscape: sky gradient (top, horizon), optional stars and a body in the
    sky (cx, cy, r, surface colour, banded), terrain layers from back to front
    (base height, amplitude, roughness, colour), buildings on the front layer
    (list of (x, width, height, colour)) and a haze colour over the distance."""
    s = 400
    img = Image(s, s)
    r = random.Random(seed)
    for y in range(s):
        col = mix(sky[0], sky[1], (y / s) ** 1.4)
        for x in range(s):
            img.over(x, y, col, 1.0)
    for _ in range(stars):
        x, y = int(r.random() * s), int(r.random() * s * 0.7)
        img.add(x, y, (1, 1, 1), 0.3 + 0.7 * r.random() ** 2)
    if body:
        bx, by, br, bcol, banded = body
        for y in range(int(by - br - 2), int(by + br + 3)):
            for x in range(int(bx - br - 2), int(bx + br + 3)):
                d = math.hypot(x + 0.5 - bx, y + 0.5 - by)
                if d <= br + 1:
                    u = (x + 0.5 - bx) / br
                    v = (y + 0.5 - by) / br
                    lam = clamp(0.2 - 0.8 * u - 0.3 * v)
                    col = bcol
                    if banded:
                        col = tuple(k * (0.8 + 0.2 * math.sin(v * 14)) for k in col)
                    col = tuple(k * (0.25 + 0.75 * lam) for k in col)
                    img.over(x, y, col, clamp(br + 0.5 - d))
    lines = []
    for i, (base, amp, rough, col) in enumerate(layers):
        line = terrain_line(seed * 31 + i, s, base * s, amp * s, rough)
        lines.append(line)
        depth = i / max(len(layers) - 1, 1)
        for x in range(s):
            top = line[x]
            for y in range(max(0, int(top)), s):
                shade = 1.0 - 0.25 * (y - top) / s
                c = tuple(k * shade for k in col)
                if haze:
                    c = mix(c, haze, (1 - depth) * 0.45)
                img.over(x, y, c, clamp(y + 1 - top))
    if towers:
        ground = lines[-1]
        for tx, tw, th, tcol in towers:
            g = min(ground[int(x)] for x in range(tx, min(tx + tw, s)))
            top = int(g - th)
            for y in range(top, int(g) + 4):
                for x in range(tx, min(tx + tw, s)):
                    lit = ((x - tx) % 4 == 1 and (y - top) % 6 == 2 and r.random() < 0.55)
                    img.over(x, y, rgb(255, 214, 130) if lit else tcol, 1.0)
    return img


def hangar(wall, trim, view, lights, seed):
    """A docking hall: a back wall with a wide window on space and view, a floor
    in perspective, and rows of lamps."""
    s = 400
    img = Image(s, s)
    r = random.Random(seed)
    horizon = 250
    for y in range(s):
        for x in range(s):
            if y < horizon:
                col = tuple(k * (0.7 + 0.3 * y / horizon) for k in wall)
            else:
                t = (y - horizon) / (s - horizon)
                col = tuple(k * (0.35 + 0.5 * t) for k in wall)
                # floor seams converging on the centre
                u = (x - s / 2) / (t + 0.08)
                seam = abs(u % 60 - 30) < 1.2 + 2 * t or abs(((y - horizon) ** 0.5 * 6) % 8 - 4) < 0.5
                if seam and t > 0.1:
                    col = trim
            img.over(x, y, col, 1.0)
    # the window: space, stars and what the station looks at
    wx0, wx1, wy0, wy1 = 60, 340, 40, 200
    for y in range(wy0, wy1):
        for x in range(wx0, wx1):
            img.over(x, y, rgb(4, 6, 14), 1.0)
    for _ in range(160):
        img.add(int(wx0 + r.random() * (wx1 - wx0)), int(wy0 + r.random() * (wy1 - wy0)),
                (1, 1, 1), 0.2 + 0.8 * r.random() ** 3)
    bx, by, br, bcol = view
    for y in range(wy0, wy1):
        for x in range(wx0, wx1):
            d = math.hypot(x + 0.5 - bx, y + 0.5 - by)
            if d <= br + 1:
                u, v = (x - bx) / br, (y - by) / br
                lam = clamp(0.3 - 0.7 * u - 0.4 * v)
                img.over(x, y, tuple(k * (0.15 + 0.85 * lam) for k in bcol), clamp(br + 0.5 - d))
    # window frame and mullions
    for y in range(wy0 - 6, wy1 + 6):
        for x in range(wx0 - 6, wx1 + 6):
            edge = x < wx0 or x >= wx1 or y < wy0 or y >= wy1
            mull = (x - wx0) % 70 < 4 and wy0 <= y < wy1
            if edge or mull:
                img.over(x, y, trim, 1.0)
    for i in range(7):
        lx = 30 + i * 57
        for dy in range(-3, 4):
            for dx in range(-10, 11):
                img.add(lx + dx, 222 + dy, lights, 0.8 * (1 - abs(dx) / 11))
    return img


# --- jump points, buoy, asteroids, debris -------------------------------------

def jump_sheet():
    cell, cols, rows = 128, 4, 4
    img = Image(cell * cols, cell * rows)
    c = cell / 2.0
    for n in range(cols * rows):
        theta = n * 2 * math.pi / (cols * rows)
        ox, oy = (n % cols) * cell, (n // cols) * cell
        for py in range(cell):
            for px in range(cell):
                dx, dy = px + 0.5 - c, c - (py + 0.5)
                r = math.hypot(dx, dy)
                if r > c:
                    continue
                phi = math.atan2(dy, dx)
                # a swirl: three arms winding into a ring of radius 34
                arms = 0.5 + 0.5 * math.sin(3 * phi - r * 0.12)
                ringv = math.exp(-((r - 34) / 9.0) ** 2)
                core = math.exp(-(r / 14.0) ** 2)
                # the side facing the destination burns brighter
                face = max(0.0, math.cos(phi - theta)) ** 6 * math.exp(-((r - 44) / 10.0) ** 2)
                k = ringv * (0.35 + 0.65 * arms) + 0.5 * core + 1.1 * face
                k *= smooth(c, c - 8, r)
                col = (clamp(0.45 + 0.4 * face), clamp(0.55 + 0.3 * core), 1.0)
                img.over(ox + px, oy + py, col, clamp(k))
    return img


def buoy():
    s = 32
    img = Image(s, s)
    for py in range(s):
        for px in range(s):
            x, y = px + 0.5 - 16, py + 0.5 - 16
            r = math.hypot(x, y)
            # an octagonal hull with a lamp in the middle
            octr = max(abs(x), abs(y), (abs(x) + abs(y)) / 1.38)
            if octr <= 11:
                shade = 0.6 + 0.4 * clamp(0.5 - (x * 0.6 + y * 0.5) / 22)
                img.over(px, py, (0.55 * shade, 0.58 * shade, 0.62 * shade), clamp(11.5 - octr))
            if 11 < octr <= 12.5:
                img.over(px, py, (0.25, 0.27, 0.3), 1.0)
            glow = math.exp(-(r / 4.0) ** 2)
            img.add(px, py, (1.0, 0.55, 0.2), glow)
    return img


def asteroid(size, seed, base, dark, light, facets=0):
    """A lumpy rock: an outline from a wavy radius, shaded by a bump field."""
    img = Image(size, size)
    c = size / 2.0
    outline = Waves(seed, 6, 1.0, 5.0, 0.7, dims=2)
    bumps = Waves(seed + 1, 12, 3, 20, 0.9, dims=2)
    r = random.Random(seed)
    spin = r.random() * 2 * math.pi
    for py in range(size):
        for px in range(size):
            x, y = (px + 0.5 - c) / c, (c - (py + 0.5)) / c
            d = math.hypot(x, y)
            phi = math.atan2(y, x) + spin
            if facets:
                # flat faces: the radius of a polygon with that many sides
                k = 2 * math.pi / facets
                rr = math.cos(k / 2) / math.cos((phi % k) - k / 2)
                lim = 0.78 * rr * (0.9 + 0.2 * outline(math.cos(phi), math.sin(phi)))
            else:
                lim = 0.6 + 0.32 * outline(math.cos(phi) * 1.2, math.sin(phi) * 1.2)
            if d > lim + 1.0 / c:
                continue
            cover = clamp((lim - d) * c + 0.5)
            e = 0.04
            b0 = bumps(x * 2, y * 2)
            gx = (bumps(x * 2 + e, y * 2) - b0) / e
            gy = (bumps(x * 2, y * 2 + e) - b0) / e
            nz = math.sqrt(max(0.0, 1 - (d / max(lim, 1e-3)) ** 2)) + 0.3
            nx, ny = x / max(lim, 1e-3) - 0.15 * gx, y / max(lim, 1e-3) - 0.15 * gy
            nl = math.sqrt(nx * nx + ny * ny + nz * nz)
            lam = clamp((nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]) / nl)
            col = ramp([(0.0, dark), (0.5, base), (1.0, light)], lam * (0.8 + 0.4 * b0))
            img.over(px, py, col, cover)
    return img


def speck(size, seed, col):
    img = Image(size, size)
    r = random.Random(seed)
    c = size / 2.0
    pts = []
    for i in range(5):
        a = 2 * math.pi * i / 5 + r.random() * 0.8
        rr = c * (0.5 + 0.45 * r.random())
        pts.append((c + rr * math.cos(a), c + rr * math.sin(a)))
    for py in range(size):
        for px in range(size):
            # inside the pentagon-ish shard when on the inner side of every edge
            x, y = px + 0.5, py + 0.5
            inside = True
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) < 0:
                    inside = False
                    break
            if inside:
                img.over(px, py, col, 0.9)
    return img


def main():
    # Planets and moons
    sphere(256, temperate(11), atmosphere=(rgb(120, 170, 255), 0.9)).save(os.path.join(SPACE, "pellow.webp"))
    sphere(192, ice_moon(23), atmosphere=(rgb(180, 240, 240), 0.5)).save(os.path.join(SPACE, "lumen_hollow.webp"))
    sphere(176, barren(37)).save(os.path.join(SPACE, "grisel.webp"))
    sphere(384, gas_giant(41), atmosphere=(rgb(255, 210, 150), 0.5), tilt=0.18).save(os.path.join(SPACE, "ombrel.webp"))

    # Stations
    hull = rgb(176, 182, 192)
    dark = rgb(96, 102, 114)
    blue = rgb(70, 100, 170)
    station(160, [("ring", (0, 0, 0.72, 0.92), hull),
                  ("bar", (0, 0, 1.5, 0.1, 0), dark), ("bar", (0, 0, 1.5, 0.1, 90), dark),
                  ("disc", (0, 0, 0.3), hull), ("disc", (0, 0, 0.12), dark)],
            101).save(os.path.join(SPACE, "halden.webp"))
    station(144, [("panel", (0, 0, 1.9, 0.36, 0), blue), ("panel", (0, 0, 1.9, 0.36, 90), blue),
                  ("bar", (0, 0, 1.9, 0.08, 0), dark), ("bar", (0, 0, 1.9, 0.08, 90), dark),
                  ("disc", (0, 0, 0.42), rgb(190, 170, 140)), ("ring", (0, 0, 0.2, 0.28), dark)],
            103).save(os.path.join(SPACE, "corisande.webp"))
    station(208, [("bar", (0, 0.45, 1.8, 0.16, 0), dark), ("bar", (0, -0.45, 1.8, 0.16, 0), dark),
                  ("bar", (-0.8, 0, 0.12, 1.06, 0), dark), ("bar", (0.8, 0, 0.12, 1.06, 0), dark),
                  ("bar", (0, 0, 1.5, 0.5, 0), rgb(200, 160, 90)),
                  ("bar", (-0.35, 0.72, 0.3, 0.4, 0), hull), ("bar", (0.35, -0.72, 0.3, 0.4, 0), hull),
                  ("disc", (0, 0, 0.2), hull)],
            107).save(os.path.join(SPACE, "tarrow_yard.webp"))
    olive = rgb(120, 140, 108)
    station(176, [("disc", (0, 0, 0.86), rgb(70, 80, 66)),
                  ("bar", (0, 0, 1.7, 0.5, 30), olive), ("bar", (0, 0, 1.7, 0.5, 90), olive),
                  ("bar", (0, 0, 1.7, 0.5, 150), olive), ("disc", (0, 0, 0.45), rgb(150, 160, 140)),
                  ("ring", (0, 0, 0.3, 0.36), rgb(60, 66, 58))],
            109).save(os.path.join(SPACE, "stonewatch.webp"))
    teal = rgb(80, 150, 150)
    station(152, [("ring", (0, 0, 0.8, 0.9), dark), ("panel", (0, 0, 1.9, 0.3, 45), teal),
                  ("bar", (0, 0, 1.6, 0.1, 135), dark), ("disc", (0, 0, 0.36), hull),
                  ("ring", (0, 0, 0.16, 0.22), teal)],
            111).save(os.path.join(SPACE, "vesper_relay.webp"))

    # Landing pictures
    scene("pellow", (rgb(60, 110, 190), rgb(190, 215, 235)),
          [(0.55, 0.10, 3, rgb(110, 140, 150)), (0.68, 0.06, 5, rgb(70, 120, 60)),
           (0.8, 0.04, 8, rgb(50, 96, 44))],
          body=(300, 80, 18, rgb(230, 230, 240), False), haze=rgb(190, 215, 235),
          towers=[(40, 22, 120, rgb(60, 70, 84)), (70, 16, 80, rgb(72, 80, 94)),
                  (96, 30, 150, rgb(54, 62, 76)), (140, 18, 95, rgb(66, 74, 88)),
                  (250, 26, 110, rgb(58, 66, 80)), (290, 20, 70, rgb(70, 78, 92))],
          seed=5).save(os.path.join(EXTERIOR, "pellow.webp"))
    scene("grisel", (rgb(0, 0, 4), rgb(20, 18, 26)),
          [(0.6, 0.08, 4, rgb(84, 78, 72)), (0.74, 0.05, 9, rgb(116, 108, 98)),
           (0.86, 0.03, 14, rgb(140, 130, 118))],
          body=(90, 90, 26, rgb(255, 240, 210), False), stars=260, seed=9
          ).save(os.path.join(EXTERIOR, "grisel.webp"))
    scene("lumen_hollow", (rgb(6, 20, 30), rgb(40, 110, 120)),
          [(0.5, 0.12, 3, rgb(120, 170, 180)), (0.7, 0.06, 6, rgb(170, 215, 220)),
           (0.84, 0.03, 10, rgb(210, 236, 240))],
          body=(280, 110, 60, rgb(220, 170, 110), True), stars=80, haze=rgb(40, 110, 120),
          towers=[(60, 14, 40, rgb(30, 60, 70)), (180, 40, 30, rgb(28, 56, 66)), (300, 20, 52, rgb(26, 52, 62))],
          seed=13).save(os.path.join(EXTERIOR, "lumen_hollow.webp"))
    scene("stonewatch", (rgb(10, 12, 16), rgb(60, 64, 60)),
          [(0.62, 0.03, 2, rgb(70, 78, 66)), (0.78, 0.01, 2, rgb(96, 106, 90))],
          stars=140,
          towers=[(20, 60, 90, rgb(82, 92, 78)), (120, 36, 140, rgb(72, 82, 68)),
                  (200, 80, 70, rgb(86, 96, 82)), (320, 50, 120, rgb(76, 86, 72))],
          seed=17).save(os.path.join(EXTERIOR, "stonewatch.webp"))
    hangar(rgb(120, 126, 138), rgb(200, 204, 210), (260, 190, 110, rgb(90, 150, 220)),
           rgb(255, 236, 200), 19).save(os.path.join(EXTERIOR, "halden.webp"))
    hangar(rgb(130, 112, 94), rgb(210, 190, 150), (120, 170, 70, rgb(150, 180, 210)),
           rgb(255, 220, 170), 23).save(os.path.join(EXTERIOR, "corisande.webp"))
    hangar(rgb(92, 84, 76), rgb(230, 170, 60), (210, 260, 150, rgb(220, 160, 90)),
           rgb(255, 200, 120), 29).save(os.path.join(EXTERIOR, "tarrow_yard.webp"))
    hangar(rgb(84, 110, 112), rgb(170, 220, 214), (200, 150, 90, rgb(120, 200, 200)),
           rgb(220, 250, 240), 31).save(os.path.join(EXTERIOR, "vesper_relay.webp"))

    # The second wave of worlds and stations
    sphere(240, ocean(53), atmosphere=(rgb(140, 190, 255), 0.9)).save(os.path.join(SPACE, "orison.webp"))
    sphere(232, desert(59), atmosphere=(rgb(255, 200, 150), 0.6)).save(os.path.join(SPACE, "marrow_deep.webp"))
    sphere(150, barren(61, craters=20)).save(os.path.join(SPACE, "saltmere.webp"))
    sphere(200, ice_moon(67), atmosphere=(rgb(200, 240, 255), 0.4)).save(os.path.join(SPACE, "frostmoot.webp"))
    station(200, [("disc", (0, 0, 0.9), rgb(64, 72, 60)), ("ring", (0, 0, 0.55, 0.7), olive),
                  ("bar", (0, 0, 1.9, 0.3, 0), olive), ("bar", (0, 0, 1.9, 0.3, 60), olive),
                  ("bar", (0, 0, 1.9, 0.3, 120), olive), ("disc", (0, 0, 0.3), rgb(160, 170, 150))],
            113).save(os.path.join(SPACE, "ironhold.webp"))
    station(120, [("bar", (0, 0, 1.8, 0.16, 0), dark), ("disc", (-0.6, 0, 0.3), olive),
                  ("disc", (0.6, 0, 0.3), olive), ("disc", (0, 0, 0.22), hull)],
            117).save(os.path.join(SPACE, "tiber_watch.webp"))
    amber = rgb(210, 160, 70)
    station(192, [("ring", (0, 0, 0.6, 0.95), amber), ("bar", (0, 0, 1.9, 0.14, 45), dark),
                  ("bar", (0, 0, 1.9, 0.14, 135), dark), ("disc", (0, 0, 0.4), hull),
                  ("panel", (0, 0, 0.6, 0.2, 0), blue)],
            119).save(os.path.join(SPACE, "kell_exchange.webp"))
    station(128, [("bar", (0, 0, 1.4, 0.6, 20), rgb(150, 130, 100)), ("disc", (0.5, 0.3, 0.3), dark),
                  ("panel", (-0.4, -0.5, 1.0, 0.25, 20), blue)],
            123).save(os.path.join(SPACE, "quillon_depot.webp"))
    rust = rgb(150, 70, 50)
    station(168, [("disc", (0.1, 0.1, 0.7), rgb(70, 60, 56)), ("bar", (0, 0, 1.8, 0.2, 70), rust),
                  ("bar", (0.2, -0.3, 1.2, 0.3, 10), dark), ("ring", (0.1, 0.1, 0.35, 0.45), rust),
                  ("disc", (-0.5, 0.5, 0.25), rgb(110, 96, 90))],
            127).save(os.path.join(SPACE, "cinderhold.webp"))

    scene("orison", (rgb(70, 130, 200), rgb(200, 225, 240)),
          [(0.66, 0.02, 2, rgb(40, 100, 150)), (0.78, 0.02, 3, rgb(30, 84, 130)),
           (0.86, 0.03, 6, rgb(210, 200, 160))],
          body=(90, 70, 14, rgb(240, 240, 240), False), haze=rgb(200, 225, 240),
          towers=[(220, 26, 70, rgb(210, 214, 220)), (260, 14, 110, rgb(190, 196, 204)),
                  (300, 30, 50, rgb(200, 206, 212))],
          seed=37).save(os.path.join(EXTERIOR, "orison.webp"))
    scene("marrow_deep", (rgb(150, 90, 50), rgb(240, 190, 130)),
          [(0.55, 0.1, 3, rgb(170, 110, 60)), (0.7, 0.05, 5, rgb(200, 140, 80)),
           (0.82, 0.03, 8, rgb(220, 170, 110))],
          body=(320, 80, 30, rgb(255, 240, 200), False), haze=rgb(240, 190, 130),
          towers=[(30, 40, 60, rgb(110, 80, 60)), (90, 20, 130, rgb(90, 66, 50)),
                  (150, 60, 40, rgb(120, 90, 70))],
          seed=41).save(os.path.join(EXTERIOR, "marrow_deep.webp"))
    scene("saltmere", (rgb(2, 2, 8), rgb(40, 36, 44)),
          [(0.64, 0.06, 3, rgb(150, 146, 140)), (0.8, 0.02, 10, rgb(220, 216, 208))],
          body=(260, 110, 40, rgb(210, 190, 160), True), stars=220, seed=43
          ).save(os.path.join(EXTERIOR, "saltmere.webp"))
    scene("frostmoot", (rgb(4, 10, 24), rgb(90, 140, 170)),
          [(0.58, 0.1, 4, rgb(150, 190, 210)), (0.76, 0.04, 7, rgb(200, 230, 240))],
          stars=120, haze=rgb(90, 140, 170),
          towers=[(100, 50, 36, rgb(40, 70, 80)), (230, 30, 64, rgb(36, 62, 74))],
          seed=47).save(os.path.join(EXTERIOR, "frostmoot.webp"))
    hangar(rgb(90, 100, 84), rgb(180, 190, 160), (90, 120, 60, rgb(200, 160, 110)),
           rgb(230, 240, 200), 53).save(os.path.join(EXTERIOR, "ironhold.webp"))
    hangar(rgb(80, 86, 78), rgb(150, 160, 140), (280, 160, 40, rgb(170, 190, 210)),
           rgb(220, 230, 210), 59).save(os.path.join(EXTERIOR, "tiber_watch.webp"))
    hangar(rgb(120, 100, 70), rgb(240, 190, 90), (200, 120, 90, rgb(230, 170, 100)),
           rgb(255, 230, 170), 61).save(os.path.join(EXTERIOR, "kell_exchange.webp"))
    hangar(rgb(100, 96, 90), rgb(190, 180, 160), (150, 150, 50, rgb(200, 180, 150)),
           rgb(240, 230, 200), 67).save(os.path.join(EXTERIOR, "quillon_depot.webp"))
    hangar(rgb(70, 50, 46), rgb(170, 80, 50), (250, 110, 70, rgb(190, 120, 90)),
           rgb(255, 150, 90), 71).save(os.path.join(EXTERIOR, "cinderhold.webp"))

    # Jump points and the buoy
    jump_sheet().save(os.path.join(SPACE, "jumppoint.webp"))
    buoy().save(os.path.join(SPACE, "jumpbuoy.webp"))

    # Asteroid kinds: three pictures each
    for i in range(3):
        asteroid(56 + 8 * i, 200 + i, rgb(118, 104, 92), rgb(40, 34, 30), rgb(190, 176, 160)
                 ).save(os.path.join(ASTEROID, "cindered_stone%d.webp" % i))
        asteroid(48 + 8 * i, 300 + i, rgb(110, 70, 52), rgb(36, 24, 20), rgb(200, 170, 150)
                 ).save(os.path.join(ASTEROID, "ferrous_knot%d.webp" % i))
        asteroid(44 + 10 * i, 400 + i, rgb(170, 205, 225), rgb(60, 90, 120), rgb(240, 250, 255),
                 facets=5 + i).save(os.path.join(ASTEROID, "rime_shard%d.webp" % i))

    # Debris specks
    for i, col in enumerate([rgb(150, 140, 130), rgb(110, 104, 98), rgb(170, 190, 200), rgb(130, 96, 80)]):
        speck(8 + 2 * i, 500 + i, col).save(os.path.join(DEBRIS, "speck%d.webp" % i))


if __name__ == "__main__":
    main()
