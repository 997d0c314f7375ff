#!/usr/bin/env python3
"""Writes the 3-D model of the "dart" ship class: dat/gfx/ship/3d/dart/dart/dart.obj
and dart.mtl. The hull is a low arrowhead with flat-shaded faces; the part "body"
uses the material "hull", the part "engine" (two exhaust plates behind the hull)
the emissive material "exhaust". Model axes: nose along +z, top along +y; one
model unit is a tenth of the class's 3-D scale in game units."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "dat", "gfx", "ship", "3d", "dart", "dart")

HULL = {
    "N": (0.0, 0.0, 15.0),   # nose
    "L": (-10.0, 0.0, -10.0),  # left wing tip
    "R": (10.0, 0.0, -10.0),   # right wing tip
    "T": (0.0, 3.0, -4.0),     # canopy ridge
    "B": (0.0, -2.0, -4.0),    # keel
    "E": (0.0, 0.0, -8.0),     # tail
}
HULL_FACES = [
    ("N", "T", "L"), ("N", "R", "T"), ("L", "T", "E"), ("T", "R", "E"),
    ("N", "L", "B"), ("N", "B", "R"), ("L", "E", "B"), ("B", "E", "R"),
]
CENTRE = (0.0, 0.0, -2.0)

# Two exhaust plates just above the hull's rear edges, facing up.
ENGINE = [
    [(-5.0, 0.6, -7.5), (-3.0, 0.6, -7.5), (-4.0, 0.6, -11.5)],
    [(3.0, 0.6, -7.5), (5.0, 0.6, -7.5), (4.0, 0.6, -11.5)],
]


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(v):
    length = sum(x * x for x in v) ** 0.5
    return tuple(x / length for x in v)


def fmt(v):
    return " ".join(f"{x:.4f}" for x in v)


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = ["# dart: a small arrowhead fighter", "mtllib dart.mtl"]
    names = list(HULL)
    for n in names:
        lines.append("v " + fmt(HULL[n]))
    vcount = len(names)
    normals = []
    faces = []
    for a, b, c in HULL_FACES:
        pa, pb, pc = HULL[a], HULL[b], HULL[c]
        n = norm(cross(sub(pb, pa), sub(pc, pa)))
        mid = tuple((x + y + z) / 3 for x, y, z in zip(pa, pb, pc))
        if sum(x * y for x, y in zip(n, sub(mid, CENTRE))) < 0:
            n = tuple(-x for x in n)
            b, c = c, b
        normals.append(n)
        idx = [names.index(k) + 1 for k in (a, b, c)]
        faces.append(" ".join(f"{i}//{len(normals)}" for i in idx))
    for n in normals:
        lines.append("vn " + fmt(n))
    lines += ["o body", "usemtl hull", "s off"]
    lines += ["f " + f for f in faces]

    # Engine plates: texture coordinates run along the plate.
    lines.append("o engine")
    lines.append("usemtl exhaust")
    lines.append("vn 0.0000 1.0000 0.0000")
    up = len(normals) + 1
    lines += ["vt 0.0 0.0", "vt 1.0 0.0", "vt 0.5 1.0"]
    for plate in ENGINE:
        for p in plate:
            lines.append("v " + fmt(p))
        vcount += 3
        lines.append("f " + " ".join(f"{vcount - 2 + i}/{i + 1}/{up}" for i in range(3)))

    with open(os.path.join(OUT, "dart.obj"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(OUT, "dart.mtl"), "w") as f:
        f.write("""# dart materials
newmtl hull
Ka 0.05 0.05 0.06
Kd 0.55 0.58 0.62
Ks 0.6 0.6 0.6
Ke 0.0 0.0 0.0
Ns 40
Ni 1.45
d 1
illum 2

newmtl exhaust
Ka 0 0 0
Kd 0.1 0.1 0.1
Ks 0 0 0
Ke 0.4 0.7 1.0
Ns 1
Ni 1
d 0.9
illum 1
""")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
