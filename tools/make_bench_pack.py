#!/usr/bin/env python3
"""Writes a data pack N times the size of dat/ for the loading benchmarks.

    tools/make_bench_pack.py SOURCE_DAT OUT_DIR [COPIES]

OUT_DIR gets the whole of SOURCE_DAT, then COPIES - 1 further copies (default 10
in all) of its outfits, ships, factions, tech groups, planets and systems. Copy k
renames every one of them with the suffix " k", and every reference to them (an
attribute or element text that is exactly such a name) follows, so each copy is
a self-contained universe of its own. Ships and planets of a copy get their own
image files (and ship polygons and models), so the texture cache does not share
them with the original. The copies sit side by side on the map, each one's last
system joined by a jump pair to the next one's first. Outfit images stay shared.
"""
import copy
import os
import shutil
import sys
import xml.etree.ElementTree as ET

SSYS_CHAIN = ("Tessaly", "Verrin")  # (last of a copy, first of the next)
SHIFT_X = 1200.0                    # map distance between copies


def parse(path):
    return ET.parse(path).getroot()


def write(root, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ET.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


def xml_files(folder):
    out = []
    for base, _dirs, files in os.walk(folder):
        out += [os.path.join(base, f) for f in sorted(files) if f.endswith(".xml")]
    return sorted(out)


def rename(elem, names, suffix):
    """Suffixes every attribute value and element text that names an entity."""
    for node in elem.iter():
        for key, value in node.attrib.items():
            if value in names:
                node.set(key, value + suffix)
        if node.text is not None and node.text.strip() in names:
            node.text = node.text.strip() + suffix


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    src, out = sys.argv[1], sys.argv[2]
    copies = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    if os.path.exists(out):
        shutil.rmtree(out)
    shutil.copytree(src, out)

    outfits = xml_files(os.path.join(src, "outfits"))
    ships = xml_files(os.path.join(src, "ships"))
    assets = xml_files(os.path.join(src, "assets"))
    ssys = xml_files(os.path.join(src, "ssys"))
    names = set()
    for path in outfits + ships + assets + ssys:
        names.add(parse(path).get("name"))
    factions = parse(os.path.join(src, "faction.xml"))
    for f in factions.findall("faction"):
        names.add(f.findtext("name").strip())
    techs = parse(os.path.join(src, "tech.xml"))
    for t in techs.findall("tech"):
        names.add(t.get("name"))
    names.discard(None)

    def target(path, k):
        rel = os.path.relpath(path, src)
        stem, ext = os.path.splitext(rel)
        return os.path.join(out, rel if k == 0 else "%s_%d%s" % (stem, k, ext))

    new_factions = [copy.deepcopy(f) for f in factions.findall("faction")]
    new_techs = [copy.deepcopy(t) for t in techs.findall("tech")]
    for k in range(copies):
        suffix = "" if k == 0 else " %d" % k
        tag = "" if k == 0 else str(k)

        for path in outfits:
            root = parse(path)
            rename(root, names, suffix)
            write(root, target(path, k))

        for path in ships:
            root = parse(path)
            rename(root, names, suffix)
            gfx = root.find("GFX")
            if k > 0 and gfx is not None:
                gfx.text = copy_ship_gfx(src, out, gfx.text.strip(), tag)
            write(root, target(path, k))

        for path in assets:
            root = parse(path)
            rename(root, names, suffix)
            if k > 0:
                for kind in ("space", "exterior"):
                    node = root.find("GFX/" + kind)
                    if node is not None and node.text:
                        node.text = copy_file(src, out, "gfx/planet/%s/" % kind, node.text.strip(), tag)
            write(root, target(path, k))

        for path in ssys:
            root = parse(path)
            name = root.get("name")
            rename(root, names, suffix)
            x = root.find("pos/x")
            if x is not None:
                x.text = repr(float(x.text) + k * SHIFT_X)
            jumps = root.find("jumps")
            link = None
            if name == SSYS_CHAIN[0] and k + 1 < copies:
                link = SSYS_CHAIN[1] + " %d" % (k + 1)
            if name == SSYS_CHAIN[1] and k > 0:
                link = SSYS_CHAIN[0] + ("" if k == 1 else " %d" % (k - 1))
            if link is not None and jumps is not None:
                j = ET.SubElement(jumps, "jump", {"target": link})
                ET.SubElement(j, "autopos")
            write(root, target(path, k))

        if k > 0:
            for f in factions.findall("faction"):
                c = copy.deepcopy(f)
                rename(c, names, suffix)
                new_factions.append(c)
            for t in techs.findall("tech"):
                c = copy.deepcopy(t)
                rename(c, names, suffix)
                new_techs.append(c)

    for parent, items, file in ((factions, new_factions, "faction.xml"), (techs, new_techs, "tech.xml")):
        for old in list(parent):
            parent.remove(old)
        parent.extend(items)
        write(parent, os.path.join(out, file))


def copy_file(src, out, folder, name, tag):
    stem, ext = os.path.splitext(name)
    new = stem + tag + ext
    shutil.copyfile(os.path.join(src, folder, name), os.path.join(out, folder, new))
    return new


def copy_ship_gfx(src, out, gfx, tag):
    """Copies a ship's sheets, polygon and model under the name gfx+tag."""
    base = gfx.split("_")[0]
    new = base + tag + gfx[len(base):]
    new_base = base + tag
    folder = os.path.join(src, "gfx/ship", base)
    os.makedirs(os.path.join(out, "gfx/ship", new_base), exist_ok=True)
    for f in os.listdir(folder):
        if f.startswith(gfx) and os.path.isfile(os.path.join(folder, f)):
            shutil.copyfile(os.path.join(folder, f), os.path.join(out, "gfx/ship", new_base, new + f[len(gfx):]))
    poly = os.path.join(src, "gfx/ship_polygon", gfx + ".xml")
    if os.path.exists(poly):
        shutil.copyfile(poly, os.path.join(out, "gfx/ship_polygon", new + ".xml"))
    model = os.path.join(src, "gfx/ship/3d", base, gfx)
    if os.path.isdir(model):
        dest = os.path.join(out, "gfx/ship/3d", new_base, new)
        shutil.copytree(model, dest)
        if os.path.exists(os.path.join(dest, gfx + ".obj")):
            os.rename(os.path.join(dest, gfx + ".obj"), os.path.join(dest, new + ".obj"))
    return new


if __name__ == "__main__":
    main()
