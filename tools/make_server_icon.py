#!/usr/bin/python3
"""Draws the server's program icon (window and tray) into assets/icons/.

    /usr/bin/python3 tools/make_server_icon.py

The picture: a dark green rounded tile holding a stack of three server units
with their lamps, and two arcs above it that stand for the relay. Every size
is drawn large and scaled down, so the small ones stay smooth. Needs Pillow
(Debian: python3-pil). Running the script again gives the same pictures.
"""

import os

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "icons")

SIZES = (16, 24, 32, 48, 64, 128, 256)
MASTER = 1024


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def gradient_tile(size, top, bottom, radius):
    tile = Image.new("RGBA", (size, size))
    draw = ImageDraw.Draw(tile)
    for y in range(size):
        draw.line([(0, y), (size, y)], fill=lerp(top, bottom, y / (size - 1)) + (255,))
    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, size - 1, size - 1], radius=radius, fill=255)
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    out.paste(tile, (0, 0), mask)
    return out


def draw_master(bold):
    """The icon at MASTER pixels. bold thickens the strokes for tiny sizes."""
    n = MASTER
    u = n / 256.0  # one unit of a 256-pixel grid
    img = gradient_tile(n, (30, 122, 84), (14, 70, 58), int(52 * u))
    draw = ImageDraw.Draw(img)

    # Thin light rim inside the tile.
    draw.rounded_rectangle([4 * u, 4 * u, n - 4 * u, n - 4 * u], radius=int(48 * u),
                           outline=(120, 214, 160, 90), width=int(4 * u))

    # Relay arcs above the stack.
    cx, cy = 128 * u, 104 * u
    arc_width = int((16 if bold else 11) * u)
    for r, alpha in ((44, 255), (78, 200)) if not bold else ((56, 255),):
        box = [cx - r * u, cy - r * u, cx + r * u, cy + r * u]
        draw.arc(box, start=215, end=325, fill=(236, 250, 240, alpha), width=arc_width)
    dot = (12 if bold else 9) * u
    draw.ellipse([cx - dot, cy - 26 * u - dot, cx + dot, cy - 26 * u + dot], fill=(255, 214, 90, 255))

    # Three server units.
    left, right = 52 * u, 204 * u
    unit_h = (34 if not bold else 38) * u
    gap = (10 if not bold else 8) * u
    top = 112 * u
    for k in range(3):
        y0 = top + k * (unit_h + gap)
        y1 = y0 + unit_h
        draw.rounded_rectangle([left, y0, right, y1], radius=int(8 * u),
                               fill=(222, 232, 236, 255), outline=(40, 56, 64, 255),
                               width=int((6 if bold else 4) * u))
        if not bold:
            # Vent lines on the left half.
            for j in range(4):
                x = left + (18 + j * 14) * u
                draw.line([(x, y0 + 10 * u), (x, y1 - 10 * u)], fill=(120, 136, 146, 255),
                          width=int(4 * u))
        # Lamps on the right: green, and amber on the middle unit.
        lamp = (10 if bold else 7) * u
        lx = right - (22 if bold else 20) * u
        ly = (y0 + y1) / 2
        colour = (255, 176, 32, 255) if k == 1 else (44, 200, 96, 255)
        draw.ellipse([lx - lamp, ly - lamp, lx + lamp, ly + lamp], fill=colour,
                     outline=(30, 40, 44, 255), width=int(2 * u))
    return img


def main():
    os.makedirs(OUT, exist_ok=True)
    fine = draw_master(bold=False)
    bold = draw_master(bold=True)
    for size in SIZES:
        master = bold if size <= 24 else fine
        icon = master.resize((size, size), Image.LANCZOS)
        path = os.path.join(OUT, "server-%d.png" % size)
        icon.save(path, optimize=True)
        print(path)


if __name__ == "__main__":
    main()
