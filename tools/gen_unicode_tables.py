#!/usr/bin/python3
"""Writes the Unicode tables of the utf8 script module (src/vlua_utf8_tables.inc)
from the Unicode Character Database installed by Debian's unicode-data package.

    /usr/bin/python3 tools/gen_unicode_tables.py [UCD directory] [output file]

Every table is a sorted array of non-overlapping entries {first, last, step}
(a code point c belongs when first <= c <= last and (c - first) % step == 0);
case mappings add a delta: c maps to c + delta. The output is committed, so a
build needs neither Python nor the database; rerun this after a UCD update.
"""
import os
import re
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
OUT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "src", "vlua_utf8_tables.inc")


def lines(name):
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def span(text):
    if ".." in text:
        a, b = text.split("..")
        return range(int(a, 16), int(b, 16) + 1)
    return range(int(text, 16), int(text, 16) + 1)


def version():
    with open(os.path.join(UCD, "DerivedCoreProperties.txt"), encoding="utf-8") as f:
        m = re.search(r"DerivedCoreProperties-([\d.]+)\.txt", f.readline())
    return m.group(1) if m else "unknown"


# General categories, upper/lower/title mappings; First/Last lines are ranges.
category = {}
toupper, tolower, totitle = {}, {}, {}
first = None
for f in lines("UnicodeData.txt"):
    cp, name, gc = int(f[0], 16), f[1], f[2]
    if name.endswith(", First>"):
        first = cp
        continue
    if name.endswith(", Last>"):
        for c in range(first, cp + 1):
            category[c] = gc
        continue
    category[cp] = gc
    if f[12]:
        toupper[cp] = int(f[12], 16)
    if f[13]:
        tolower[cp] = int(f[13], 16)
    # An empty titlecase field means the titlecase is the uppercase.
    if f[14]:
        totitle[cp] = int(f[14], 16)
    elif f[12]:
        totitle[cp] = int(f[12], 16)


def props(name):
    found = {}
    for f in lines(name):
        found.setdefault(f[1], set()).update(span(f[0]))
    return found


core = props("DerivedCoreProperties.txt")
plist = props("PropList.txt")

widths = {}
for f in lines("EastAsianWidth.txt"):
    for c in span(f[0]):
        widths[c] = f[1]

tofold = {}
for f in lines("CaseFolding.txt"):
    if f[1] in ("C", "S"):
        tofold[int(f[0], 16)] = int(f[2], 16)


def cats(*prefixes):
    return {c for c, gc in category.items() if any(gc.startswith(p) for p in prefixes)}


grapheme_extend = core["Grapheme_Extend"]
xdigit = set(range(0x30, 0x3A)) | set(range(0x41, 0x47)) | set(range(0x61, 0x67))
xdigit |= set(range(0xFF10, 0xFF1A)) | set(range(0xFF21, 0xFF27)) | set(range(0xFF41, 0xFF47))

sets = [
    ("alpha_table", core["Alphabetic"]),
    ("lower_table", core["Lowercase"]),
    ("upper_table", core["Uppercase"]),
    ("digit_table", cats("Nd")),
    ("alnum_extend_table", cats("Nd", "Nl", "No")),
    ("xdigit_table", xdigit),
    ("space_table", plist["White_Space"]),
    ("punct_table", cats("P", "Sm", "Sc", "Sk")),
    ("cntrl_table", cats("Cc", "Cf", "Co")),
    ("graph_table", cats("L", "M", "N", "P", "S", "Zs") - grapheme_extend),
    ("compose_table", grapheme_extend),
    ("unprintable_table", core["Default_Ignorable_Code_Point"]),
    ("doublewidth_table", {c for c, w in widths.items() if w in ("W", "F")}),
    ("ambiwidth_table", {c for c, w in widths.items() if w == "A"}),
]
maps = [
    ("tolower_table", tolower),
    ("toupper_table", toupper),
    ("totitle_table", totitle),
    ("tofold_table", tofold),
]


def runs(points, delta=None):
    """Greedy runs of sorted points with one step (and one delta for maps)."""
    points = sorted(points)
    out, i = [], 0
    while i < len(points):
        j = i
        if i + 1 < len(points) and (delta is None or delta[points[i + 1]] == delta[points[i]]):
            step = points[i + 1] - points[i]
            j = i + 1
            while (j + 1 < len(points) and points[j + 1] - points[j] == step
                   and (delta is None or delta[points[j + 1]] == delta[points[i]])):
                j += 1
        else:
            step = 1
        out.append((points[i], points[j], step if j > i else 1))
        i = j + 1
    return out


def emit(out, name, entries, deltas=None):
    out.write("static const %s %s[] = {\n" % ("conv_table" if deltas else "range_table", name))
    for k, (a, b, step) in enumerate(entries):
        if deltas:
            out.write("   {0x%X, 0x%X, %d, %d},\n" % (a, b, step, deltas[a]))
        else:
            out.write("   {0x%X, 0x%X, %d},\n" % (a, b, step))
    out.write("};\n\n")


with open(OUT, "w", encoding="utf-8") as out:
    out.write("// Unicode tables of the utf8 script module, Unicode Character Database %s.\n" % version())
    out.write("// Generated by tools/gen_unicode_tables.py; do not edit by hand.\n\n")
    for name, points in sets:
        emit(out, name, runs(points))
    for name, mapping in maps:
        delta = {c: mapping[c] - c for c in mapping if mapping[c] != c}
        emit(out, name, runs(delta.keys(), delta), delta)
print("wrote", OUT)
