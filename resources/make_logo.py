#!/usr/bin/env python3
"""Writes about_logo.xpm: the 42 x 42 logo of the About box.

Two upright lenses, red for the left eye and cyan for the right, overlap
like the filters of anaglyph glasses; where both filters lie on top of each
other little light passes, so the overlap is dark. Each lens is shaded as a
lit glass with a soft highlight. The picture is reduced to exactly 225
opaque colours (plus the transparent one) by median cut, so the colour table
always has 226 entries.

Deterministic, standard library only. Run from anywhere:
    python3 resources/make_logo.py
"""

import math
import os

SIZE = 42
OPAQUE_COLOURS = 225
# Pixel codes, two characters each; none of them is a quote or a backslash.
CODE_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
TRANSPARENT = "  "

# Semi-axes and centres of the two elliptic lenses; about a third of the
# square stays transparent around them, the top and bottom rows included.
HALF_WIDTH = 12.5
HALF_HEIGHT = 18.0
CENTRE_Y = 21.0
LENSES = ((14.0, (230, 30, 40)), (28.0, (20, 200, 225)))
# Light comes from the upper left.
LIGHT = (-0.45, -0.6, 0.66)


def clamp(v):
    return max(0, min(255, int(round(v))))


def lens_light(dx, dy):
    """Diffuse and highlight light on a domed lens at the offset (dx, dy)."""
    nx, ny = dx / HALF_WIDTH, dy / HALF_HEIGHT
    nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
    length = math.sqrt(sum(c * c for c in LIGHT))
    lx, ly, lz = (c / length for c in LIGHT)
    diffuse = max(0.0, nx * lx + ny * ly + nz * lz)
    return 0.35 + 0.65 * diffuse, diffuse ** 18


def pixel(x, y):
    """Colour of the pixel (x, y), or None where it is transparent."""
    px, py = x + 0.5, y + 0.5
    filters = []
    glint = 0.0
    for cx, tint in LENSES:
        dx, dy = px - cx, py - CENTRE_Y
        e = (dx / HALF_WIDTH) ** 2 + (dy / HALF_HEIGHT) ** 2
        if e > 1.0:
            continue
        light, spec = lens_light(dx, dy)
        # The edge of each lens darkens like a frame.
        frame = 0.45 if e > 0.86 else 1.0
        filters.append([c * light * frame for c in tint])
        glint = max(glint, spec * frame)
    if not filters:
        return None
    colour = filters[0]
    if len(filters) == 2:
        # Light through both filters: their product, lifted a little so the
        # overlap keeps a visible shape.
        colour = [40 + a * b / 255.0 * 1.6 for a, b in zip(filters[0], filters[1])]
    return tuple(clamp(c + 255 * glint * 0.7) for c in colour)


def median_cut(colours, count):
    """Splits the list of colours into count boxes; returns the boxes."""
    boxes = [sorted(colours)]

    def spread(box):
        return max(max(c[i] for c in box) - min(c[i] for c in box) for i in range(3))

    while len(boxes) < count:
        candidates = [b for b in boxes if len(set(b)) > 1]
        if not candidates:
            raise SystemExit("not enough distinct colours for %d boxes" % count)
        box = max(candidates, key=lambda b: (spread(b), len(b)))
        boxes.remove(box)
        axis = max(range(3), key=lambda i: max(c[i] for c in box) - min(c[i] for c in box))
        box.sort(key=lambda c: (c[axis], c))
        values = [c[axis] for c in box]
        # Split at the median, but never inside a run of equal values.
        middle = len(box) // 2
        cut = middle
        while 0 < cut < len(box) and values[cut - 1] == values[cut]:
            cut += 1
        if cut >= len(box):
            cut = middle
            while cut > 0 and values[cut - 1] == values[cut]:
                cut -= 1
        boxes.extend([box[:cut], box[cut:]])
    return boxes


def build():
    pixels = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    opaque = [p for row in pixels for p in row if p is not None]
    boxes = median_cut(opaque, OPAQUE_COLOURS)

    palette = []
    lookup = {}
    taken = set()
    for box in sorted(boxes, key=lambda b: (sum(b[0]), b[0])):
        mean = tuple(clamp(sum(c[i] for c in box) / len(box)) for i in range(3))
        # Rounded means of neighbouring boxes can meet; keep every entry unique.
        while mean in taken:
            mean = (mean[0], mean[1], (mean[2] + 1) % 256)
        taken.add(mean)
        palette.append(mean)
        for c in box:
            lookup[c] = len(palette) - 1

    codes = [a + b for a in CODE_CHARS for b in CODE_CHARS][:OPAQUE_COLOURS]
    rows = []
    for row in pixels:
        rows.append("".join(TRANSPARENT if p is None else codes[lookup[p]] for p in row))

    lines = ["/* XPM */", "/* About box logo, written by make_logo.py */",
             "static const char* const about_logo_xpm[] = {"]
    entries = ['"%d %d %d 2"' % (SIZE, SIZE, OPAQUE_COLOURS + 1), '"%s c None"' % TRANSPARENT]
    for code, (r, g, b) in zip(codes, palette):
        entries.append('"%s c #%02X%02X%02X"' % (code, r, g, b))
    entries.extend('"%s"' % row for row in rows)
    lines.append(",\n".join(entries))
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "about_logo.xpm")
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write(build())


if __name__ == "__main__":
    main()
