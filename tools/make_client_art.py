#!/usr/bin/python3
"""Draws the client's program icon and the background pictures of its two
notification pop-ups into assets/art/.

    /usr/bin/python3 tools/make_client_art.py

Needs Pillow (Debian: python3-pil). The drawing is deterministic: running the
script again gives the same pictures.
"""

import math
import os

from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "art")

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def vertical_gradient(size, top, bottom):
    w, h = size
    img = Image.new("RGB", size)
    draw = ImageDraw.Draw(img)
    for y in range(h):
        draw.line([(0, y), (w, y)], fill=lerp(top, bottom, y / max(1, h - 1)))
    return img


# ---------------------------------------------------------------- program icon

def bubble(draw, box, fill, outline, tail, scale):
    """A rounded speech bubble with a small tail at the bottom left or right."""
    x0, y0, x1, y1 = box
    r = (y1 - y0) * 0.38
    draw.rounded_rectangle(box, radius=r, fill=fill, outline=outline,
                           width=max(1, int(3 * scale)))
    h = (y1 - y0)
    if tail == "left":
        tx = x0 + (x1 - x0) * 0.22
        pts = [(tx, y1 - 2 * scale), (tx - h * 0.30, y1 + h * 0.34),
               (tx + h * 0.30, y1 - 2 * scale)]
    else:
        tx = x1 - (x1 - x0) * 0.22
        pts = [(tx - h * 0.30, y1 - 2 * scale), (tx + h * 0.30, y1 + h * 0.34),
               (tx, y1 - 2 * scale)]
    draw.polygon(pts, fill=fill)


def draw_icon_master(size=1024):
    s = size / 256.0
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))

    # Rounded tile with a blue-to-teal gradient.
    tile = vertical_gradient((size, size), (38, 110, 214), (22, 168, 176)).convert("RGBA")
    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).rounded_rectangle(
        (8 * s, 8 * s, 248 * s, 248 * s), radius=52 * s, fill=255)
    img.paste(tile, (0, 0), mask)

    # Soft highlight on the upper half.
    glow = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse((-40 * s, -150 * s, 296 * s, 120 * s),
                                 fill=(255, 255, 255, 46))
    glow_mask = Image.new("L", (size, size), 0)
    glow_mask.paste(mask, (0, 0))
    img = Image.alpha_composite(img, Image.composite(glow, Image.new("RGBA", (size, size)), glow_mask))

    draw = ImageDraw.Draw(img)
    # Back bubble (orange), front bubble (white) with three dots.
    bubble(draw, (108 * s, 44 * s, 222 * s, 124 * s), (255, 176, 52, 255),
           (255, 236, 200, 255), "right", s)
    bubble(draw, (34 * s, 96 * s, 170 * s, 190 * s), (255, 255, 255, 255),
           (210, 232, 255, 255), "left", s)
    for i in range(3):
        cx = (66 + i * 36) * s
        cy = 143 * s
        r = 11 * s
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(38, 110, 214, 255))
    return img


def make_icons():
    master = draw_icon_master()
    paths = []
    for n in ICON_SIZES:
        icon = master.resize((n, n), Image.LANCZOS)
        path = os.path.join(OUT, "talvora-%d.png" % n)
        icon.save(path, optimize=True)
        paths.append(path)
    return paths


# ------------------------------------------------------- pop-up backgrounds

def sparkle(draw, cx, cy, r, colour):
    draw.polygon([(cx, cy - r), (cx + r * 0.25, cy - r * 0.25), (cx + r, cy),
                  (cx + r * 0.25, cy + r * 0.25), (cx, cy + r),
                  (cx - r * 0.25, cy + r * 0.25), (cx - r, cy),
                  (cx - r * 0.25, cy - r * 0.25)], fill=colour)


def make_newuser(path):
    # 200 by 150 pixels; the window shows it from 16 pixels down (the picture
    # starts above the client area), and the name line sits at y 72 to 97 of
    # the picture.
    w, h = 200, 150
    img = vertical_gradient((w, h), (214, 234, 255), (150, 196, 246)).convert("RGBA")
    layer = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    # Soft circles in the background.
    for cx, cy, r, a in ((170, 40, 48, 60), (20, 140, 40, 50), (120, 150, 30, 40)):
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(255, 255, 255, a))
    layer = layer.filter(ImageFilter.GaussianBlur(3))
    img = Image.alpha_composite(img, layer)
    d = ImageDraw.Draw(img)

    # A person with a "+" badge in the upper area (above the name line).
    px, py = 30, 44
    d.ellipse((px - 10, py - 24, px + 10, py - 4), fill=(38, 110, 214))
    d.pieslice((px - 19, py - 2, px + 19, py + 34), 180, 360, fill=(38, 110, 214))
    bx, by = px + 16, py - 20
    d.ellipse((bx - 8, by - 8, bx + 8, by + 8), fill=(255, 176, 52), outline=(255, 255, 255))
    d.line((bx - 4, by, bx + 4, by), fill=(255, 255, 255), width=2)
    d.line((bx, by - 4, bx, by + 4), fill=(255, 255, 255), width=2)

    # A light band behind the name line, and a thin rule under it.
    d.rounded_rectangle((4, 70, 196, 99), radius=8, fill=(255, 255, 255, 255))
    d.line((12, 104, 188, 104), fill=(38, 110, 214), width=1)
    for cx, cy, r in ((70, 30, 5), (100, 20, 3), (150, 28, 6), (178, 120, 4), (60, 122, 3)):
        sparkle(d, cx, cy, r, (255, 255, 255))
    img.convert("RGB").save(path, quality=88, optimize=True)


def make_message(path):
    # 264 by 150 pixels; shown from 16 pixels down. The two heading lines sit
    # at y 24 to 73, the product name at y 64 to 81, the text box from y 80.
    w, h = 264, 150
    img = vertical_gradient((w, h), (255, 236, 196), (255, 196, 120)).convert("RGBA")
    layer = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    # Sun rays from the upper right corner.
    cx, cy = 250, 10
    for i in range(14):
        a0 = math.radians(90 + i * 7.5)
        a1 = math.radians(90 + i * 7.5 + 3.5)
        pts = [(cx, cy), (cx + 400 * math.cos(a0), cy + 400 * math.sin(a0)),
               (cx + 400 * math.cos(a1), cy + 400 * math.sin(a1))]
        d.polygon(pts, fill=(255, 255, 255, 40))
    d.ellipse((cx - 26, cy - 26, cx + 26, cy + 26), fill=(255, 250, 220, 180))
    layer = layer.filter(ImageFilter.GaussianBlur(1.5))
    img = Image.alpha_composite(img, layer)
    d = ImageDraw.Draw(img)
    # A folded note in the free space at the right of the headings.
    nx, ny = 214, 44
    d.polygon([(nx, ny), (nx + 30, ny), (nx + 38, ny + 8), (nx + 38, ny + 34), (nx, ny + 34)],
              fill=(255, 255, 255), outline=(196, 120, 40))
    d.polygon([(nx + 30, ny), (nx + 30, ny + 8), (nx + 38, ny + 8)], fill=(240, 214, 170),
              outline=(196, 120, 40))
    for i in range(3):
        d.line((nx + 6, ny + 13 + i * 7, nx + 31, ny + 13 + i * 7), fill=(196, 120, 40))
    # The area under the text box stays plain.
    d.rectangle((0, 78, w, h), fill=(255, 244, 222))
    img.convert("RGB").save(path, quality=88, optimize=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    made = make_icons()
    for name, fn in (("newuser.jpg", make_newuser), ("message.jpg", make_message)):
        path = os.path.join(OUT, name)
        fn(path)
        made.append(path)
    for path in made:
        print(os.path.relpath(path, ROOT), os.path.getsize(path), "bytes")


if __name__ == "__main__":
    main()
