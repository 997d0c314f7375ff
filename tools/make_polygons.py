#!/usr/bin/env python3
"""The data pack's polygon tool: writes the collision polygon file of a sprite sheet.

    tools/make_polygons.py [--sx COLUMNS] [--sy ROWS] SHEET OUTPUT.xml

For every cell of the SHEET's grid (COLUMNS x ROWS, row-major from the top left) it
writes one "polygon" element: a simplified outline of the cell's opaque pixels, in
game units from the cell's centre with y upward. The outline follows the middle of
the pixel edges, is simplified within half a pixel and then pushed out by half a
pixel, so every opaque pixel centre lies inside it and it reaches about a pixel
beyond the opaque pixels at most. Separate parts of one cell share their convex
hull; holes are filled; a clear cell gets a single point (it encloses nothing).
A pixel counts as opaque from the alpha (a tenth of full scale) at which the
engine's collision bitmap counts it solid, so no pixel the bitmap holds is left out.

Ships go to dat/gfx/ship_polygon/<gfx>.xml, bolt and ammunition sheets (6 x 6 cells
unless their outfit says otherwise) to dat/gfx/outfit/space_polygon/<gfx>.xml.

The sheet is read through ImageMagick's "convert" (Debian's imagemagick); the rest
is plain python3.
"""
import argparse
import subprocess
import sys

ALPHA_MIN = 25      # of 255: the collision bitmap's threshold, rounded down
TOLERANCE = 0.5     # outline simplification, in pixels; the outline is then
                    # pushed out by as much, so simplifying never cuts a pixel off


def read_alpha(path):
    """(width, height, bytes of alpha, one per pixel, rows from the top)."""
    out = subprocess.run(
        ["convert", path + "[0]", "-alpha", "set", "-alpha", "extract", "-depth", "8", "pgm:-"],
        check=True, stdout=subprocess.PIPE).stdout
    # Binary PGM: "P5", width, height, maxval, one whitespace byte, then the pixels.
    fields = []
    pos = 0
    while len(fields) < 4:
        while out[pos:pos + 1].isspace():
            pos += 1
        if out[pos:pos + 1] == b"#":
            while out[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not out[pos:pos + 1].isspace():
            pos += 1
        fields.append(out[start:pos])
    if fields[0] != b"P5" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: unexpected image data from convert")
    w, h = int(fields[1]), int(fields[2])
    data = out[pos + 1:pos + 1 + w * h]
    if len(data) != w * h:
        raise SystemExit(f"{path}: short image data from convert")
    return w, h, data


def fill_holes(mask, w, h):
    """Marks solid every clear pixel that the cell's border cannot reach (4-connected)."""
    outside = [[False] * w for _ in range(h)]
    stack = [(x, y) for x in range(w) for y in (0, h - 1)] + [(x, y) for y in range(h) for x in (0, w - 1)]
    while stack:
        x, y = stack.pop()
        if x < 0 or y < 0 or x >= w or y >= h or outside[y][x] or mask[y][x]:
            continue
        outside[y][x] = True
        stack.extend(((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)))
    return [[not outside[y][x] for x in range(w)] for y in range(h)]


def components(mask, w, h):
    """Number of 4-connected groups of solid pixels."""
    seen = [[False] * w for _ in range(h)]
    count = 0
    for y0 in range(h):
        for x0 in range(w):
            if not mask[y0][x0] or seen[y0][x0]:
                continue
            count += 1
            stack = [(x0, y0)]
            while stack:
                x, y = stack.pop()
                if x < 0 or y < 0 or x >= w or y >= h or seen[y][x] or not mask[y][x]:
                    continue
                seen[y][x] = True
                stack.extend(((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)))
    return count


def trace_outline(mask, w, h):
    """The boundary of one hole-free 4-connected region along pixel edges, as lattice
    points (x right, y down), clockwise on screen."""
    def solid(x, y):
        return 0 <= x < w and 0 <= y < h and mask[y][x]

    nxt = {}
    for y in range(h):
        for x in range(w):
            if not mask[y][x]:
                continue
            if not solid(x, y - 1):
                nxt[(x, y)] = (x + 1, y)
            if not solid(x + 1, y):
                nxt[(x + 1, y)] = (x + 1, y + 1)
            if not solid(x, y + 1):
                nxt[(x + 1, y + 1)] = (x, y + 1)
            if not solid(x - 1, y):
                nxt[(x, y + 1)] = (x, y)
    start = min(nxt, key=lambda p: (p[1], p[0]))
    loop = [start]
    p = nxt[start]
    while p != start:
        loop.append(p)
        p = nxt[p]
    # The midpoints of the edges: stairs of single steps become straight lines.
    n = len(loop)
    mids = [((loop[i][0] + loop[(i + 1) % n][0]) / 2, (loop[i][1] + loop[(i + 1) % n][1]) / 2) for i in range(n)]
    return drop_collinear(mids)


def drop_collinear(loop):
    """The closed polygon without the points in the middle of straight runs."""
    out = []
    n = len(loop)
    for i in range(n):
        a, b, c = loop[i - 1], loop[i], loop[(i + 1) % n]
        if abs((b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])) > 1e-9:
            out.append(b)
    return out


def convex_hull(points):
    pts = sorted(set(points))
    if len(pts) <= 2:
        return pts

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def seg_dist(p, a, b):
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / l2))
    qx, qy = ax + t * dx - p[0], ay + t * dy - p[1]
    return (qx * qx + qy * qy) ** 0.5


def simplify_open(points, tol):
    """Douglas-Peucker on an open polyline, ends kept."""
    keep = [False] * len(points)
    keep[0] = keep[-1] = True
    stack = [(0, len(points) - 1)]
    while stack:
        i, j = stack.pop()
        best, at = -1.0, -1
        for k in range(i + 1, j):
            d = seg_dist(points[k], points[i], points[j])
            if d > best:
                best, at = d, k
        if at >= 0 and best > tol:
            keep[at] = True
            stack.extend(((i, at), (at, j)))
    return [p for p, k in zip(points, keep) if k]


def simplify_closed(loop, tol):
    if len(loop) <= 4:
        return loop
    # Split at the point farthest from the first: both halves are open polylines.
    far = max(range(len(loop)), key=lambda k: (loop[k][0] - loop[0][0]) ** 2 + (loop[k][1] - loop[0][1]) ** 2)
    first = simplify_open(loop[:far + 1], tol)
    second = simplify_open(loop[far:] + [loop[0]], tol)
    return first[:-1] + second[:-1]


def offset(loop, d):
    """The closed polygon moved outward by d (mitred corners, a mitre at most 2 d long)."""
    n = len(loop)
    if n < 3:
        return loop
    area = sum(loop[i - 1][0] * loop[i][1] - loop[i][0] * loop[i - 1][1] for i in range(n))
    turn = 1.0 if area > 0 else -1.0

    def normal(a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = (dx * dx + dy * dy) ** 0.5 or 1.0
        return (turn * dy / length, -turn * dx / length)

    out = []
    for i in range(n):
        n1 = normal(loop[i - 1], loop[i])
        n2 = normal(loop[i], loop[(i + 1) % n])
        bx, by = n1[0] + n2[0], n1[1] + n2[1]
        blen = (bx * bx + by * by) ** 0.5
        if blen < 1e-9:
            bx, by, blen = n1[0], n1[1], 1.0
        bx, by = bx / blen, by / blen
        scale = d / max(bx * n1[0] + by * n1[1], 0.5)
        out.append((loop[i][0] + bx * scale, loop[i][1] + by * scale))
    return out


def cell_outline(mask, w, h):
    """Lattice points of the cell's outline (x right, y down), or [] when it is clear."""
    if not any(any(row) for row in mask):
        return []
    filled = fill_holes(mask, w, h)
    if components(filled, w, h) == 1:
        loop = trace_outline(filled, w, h)
    else:
        # Separate parts: one polygon must hold them all.
        corners = [(x + dx, y + dy) for y in range(h) for x in range(w) if mask[y][x]
                   for dx in (0, 1) for dy in (0, 1)]
        loop = convex_hull(corners)
    return offset(simplify_closed(loop, TOLERANCE), TOLERANCE)


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--sx", type=int, default=1, help="cell columns of the sheet")
    ap.add_argument("--sy", type=int, default=1, help="cell rows of the sheet")
    ap.add_argument("sheet")
    ap.add_argument("output")
    args = ap.parse_args()
    if args.sx < 1 or args.sy < 1:
        raise SystemExit("--sx and --sy must be at least 1")

    width, height, alpha = read_alpha(args.sheet)
    cw, ch = width // args.sx, height // args.sy
    if cw < 1 or ch < 1:
        raise SystemExit(f"{args.sheet}: {width}x{height} cannot hold {args.sx}x{args.sy} cells")

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<polygons>"]
    for r in range(args.sy):
        for c in range(args.sx):
            mask = [[alpha[(r * ch + y) * width + c * cw + x] >= ALPHA_MIN for x in range(cw)] for y in range(ch)]
            outline = cell_outline(mask, cw, ch)
            if outline:
                xs = [fmt(px - cw / 2) for px, _ in outline]
                ys = [fmt(ch / 2 - py) for _, py in outline]
            else:
                # A clear cell gets a single point: the reader needs values, and one
                # point encloses nothing.
                xs, ys = ["0"], ["0"]
            lines += [" <polygon>", f"  <x>{','.join(xs)}</x>", f"  <y>{','.join(ys)}</y>", " </polygon>"]
    lines.append("</polygons>")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
