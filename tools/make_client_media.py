#!/usr/bin/python3
"""Draws the client's smiley pictures and makes its default event sounds.

    /usr/bin/python3 tools/make_client_media.py [output-folder]

Writes <output-folder>/smile/*.gif (the 18 pictures the transcript's smiley
codes name) and <output-folder>/sound/{message,pmprivate,system}.wav.
The output folder defaults to assets/ beside this script's folder. Needs
Debian's python3-pil; the output is the same on every run.
"""

import math
import os
import struct
import sys
import wave

from PIL import Image, ImageDraw

SCALE = 6          # drawn this many times larger, then scaled down smoothly
SIZE = 20          # picture size in pixels

YELLOW = (255, 214, 64, 255)
YELLOW_DARK = (214, 150, 20, 255)
OUTLINE = (150, 95, 10, 255)
INK = (70, 40, 10, 255)
WHITE = (255, 255, 255, 255)
RED = (210, 40, 40, 255)
TONGUE = (235, 90, 110, 255)
BLUE = (60, 140, 230, 255)
TEAR = (110, 185, 255, 255)
GLASS = (30, 30, 40, 255)
GREEN = (150, 200, 60, 255)
ORANGE = (255, 150, 30, 255)
GREY = (150, 150, 160, 255)

KEY = (255, 0, 255)  # palette entry that stands for "transparent"


# ---------------------------------------------------------------- drawing

class Canvas:
    """A large RGBA drawing surface in picture units (0..w, 0..h)."""

    def __init__(self, w=SIZE, h=SIZE):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SCALE, h * SCALE), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    @staticmethod
    def _p(v):
        return v * SCALE

    def box(self, x0, y0, x1, y1):
        return [self._p(x0), self._p(y0), self._p(x1), self._p(y1)]

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0):
        self.d.ellipse(self.box(x0, y0, x1, y1), fill=fill, outline=outline,
                       width=int(width * SCALE) if outline else 0)

    def arc(self, x0, y0, x1, y1, start, end, fill, width=1.0):
        self.d.arc(self.box(x0, y0, x1, y1), start, end, fill=fill, width=int(width * SCALE))

    def chord(self, x0, y0, x1, y1, start, end, fill, outline=None, width=1.0):
        self.d.chord(self.box(x0, y0, x1, y1), start, end, fill=fill, outline=outline,
                     width=int(width * SCALE) if outline else 0)

    def line(self, points, fill, width=1.0):
        pts = [(self._p(x), self._p(y)) for x, y in points]
        self.d.line(pts, fill=fill, width=int(width * SCALE), joint="curve")
        r = width * SCALE / 2  # round ends
        for x, y in (pts[0], pts[-1]):
            self.d.ellipse([x - r, y - r, x + r, y + r], fill=fill)

    def polygon(self, points, fill, outline=None):
        self.d.polygon([(self._p(x), self._p(y)) for x, y in points], fill=fill, outline=outline)

    def rect(self, x0, y0, x1, y1, fill, radius=0.0):
        self.d.rounded_rectangle(self.box(x0, y0, x1, y1), radius=radius * SCALE, fill=fill)

    def picture(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def face(c, dx=0.0, dy=0.0, color=YELLOW):
    """The round face all smileys share, centred in a 20x20 picture."""
    c.ellipse(1 + dx, 1 + dy, 19 + dx, 19 + dy, fill=OUTLINE)
    c.ellipse(2 + dx, 2 + dy, 18 + dx, 18 + dy, fill=color)
    # a soft highlight at the top left
    c.ellipse(4.5 + dx, 3.5 + dy, 9 + dx, 6.5 + dy, fill=(255, 240, 170, 255))


def dot_eyes(c, dx=0.0, dy=0.0, look=0.0, y=7.0):
    for ex in (7.0, 13.0):
        c.ellipse(ex - 1.2 + dx + look, y - 1.7 + dy, ex + 1.2 + dx + look, y + 1.7 + dy, fill=INK)


def smile_mouth(c, dx=0.0, dy=0.0, wide=1.0):
    c.arc(5 + dx - wide, 6 + dy, 15 + dx + wide, 15.5 + dy, 25, 155, fill=INK, width=1.4)


# ---------------------------------------------------------------- pictures
# Each function returns a list of (frame, duration in ms); one frame = still.

def smile():
    c = Canvas(); face(c); dot_eyes(c); smile_mouth(c)
    return [(c.picture(), 0)]


def biggrin():
    c = Canvas(); face(c); dot_eyes(c, y=6.8)
    c.chord(4.5, 5, 15.5, 16, 0, 180, fill=INK)
    c.chord(5.8, 6.2, 14.2, 13.5, 0, 180, fill=WHITE)
    c.rect(5.8, 10.4, 14.2, 11.4, fill=WHITE)
    return [(c.picture(), 0)]


def confusedS():
    c = Canvas(); face(c); dot_eyes(c)
    c.line([(5.5, 13.5), (7.5, 12), (9.5, 13.5), (11.5, 15), (13.5, 13.5), (14.8, 12.5)], fill=INK, width=1.3)
    return [(c.picture(), 0)]


def confused2():
    c = Canvas(); face(c); dot_eyes(c)
    c.line([(5, 4.2), (8.5, 3.4)], fill=INK, width=1.0)        # raised brow
    c.line([(11.5, 5.0), (15, 5.2)], fill=INK, width=1.0)
    c.line([(6.5, 14.2), (13.5, 12.6)], fill=INK, width=1.4)   # slanted mouth
    return [(c.picture(), 0)]


def disgust():
    c = Canvas(); face(c, color=(230, 220, 90, 255)); dot_eyes(c)
    c.line([(5.5, 5.2), (8.6, 6.0)], fill=INK, width=1.0)
    c.line([(11.4, 6.0), (14.5, 5.2)], fill=INK, width=1.0)
    c.arc(5.5, 12.5, 14.5, 19, 205, 335, fill=INK, width=1.4)
    return [(c.picture(), 0)]


def yes():
    frames = []
    for dy in (0, 1.2, 2.0, 1.2):
        c = Canvas(); face(c, dy=dy * 0.3); dot_eyes(c, dy=dy); smile_mouth(c, dy=dy)
        frames.append((c.picture(), 120))
    return frames


def no():
    frames = []
    for dx in (0, -1.6, 0, 1.6):
        c = Canvas(); face(c, dx=dx * 0.3); dot_eyes(c, dx=dx)
        c.line([(7 + dx, 13.5), (13 + dx, 13.5)], fill=INK, width=1.4)
        frames.append((c.picture(), 110))
    return frames


def sun():
    c = Canvas()
    for i in range(8):
        a = i * math.pi / 4
        c.line([(10 + 6.8 * math.cos(a), 10 + 6.8 * math.sin(a)),
                (10 + 9.0 * math.cos(a), 10 + 9.0 * math.sin(a))], fill=ORANGE, width=1.6)
    c.ellipse(4, 4, 16, 16, fill=ORANGE)
    c.ellipse(5, 5, 15, 15, fill=(255, 225, 60, 255))
    for ex in (8.2, 11.8):
        c.ellipse(ex - 0.8, 7.9, ex + 0.8, 9.9, fill=INK)
    c.arc(7, 8, 13, 13.2, 25, 155, fill=INK, width=1.0)
    return [(c.picture(), 0)]


def lol():
    frames = []
    for dx, dy in ((0, 0), (0.8, -0.6), (0, 0), (-0.8, -0.6)):
        c = Canvas(); face(c, dx=dx, dy=dy)
        for ex in (7.0, 13.0):  # squeezed-shut eyes
            c.line([(ex - 1.8 + dx, 7.8 + dy), (ex + dx, 6.2 + dy), (ex + 1.8 + dx, 7.8 + dy)], fill=INK, width=1.1)
        c.chord(5 + dx, 6 + dy, 15 + dx, 16.5 + dy, 0, 180, fill=INK)
        c.chord(7.5 + dx, 12.5 + dy, 12.5 + dx, 16.2 + dy, 180, 360, fill=TONGUE)
        c.ellipse(2.2 + dx, 8.5 + dy, 4.2 + dx, 11 + dy, fill=TEAR)
        c.ellipse(15.8 + dx, 8.5 + dy, 17.8 + dx, 11 + dy, fill=TEAR)
        frames.append((c.picture(), 90))
    return frames


def unsure():
    c = Canvas(); face(c); dot_eyes(c, look=1.2)
    c.line([(6.5, 13.8), (13.5, 13.0)], fill=INK, width=1.3)
    c.line([(11.5, 4.8), (15, 4.4)], fill=INK, width=1.0)
    return [(c.picture(), 0)]


def idea():
    frames = []
    for glow in (False, True):
        c = Canvas()
        if glow:
            for i in range(7):
                a = math.pi + i * math.pi / 6
                c.line([(10 + 7.2 * math.cos(a), 8 + 7.2 * math.sin(a)),
                        (10 + 9.0 * math.cos(a), 8 + 9.0 * math.sin(a))], fill=ORANGE, width=1.0)
        bulb = (255, 240, 120, 255) if glow else (250, 225, 80, 255)
        c.ellipse(4.5, 2, 15.5, 13, fill=OUTLINE)
        c.ellipse(5.3, 2.8, 14.7, 12.2, fill=bulb)
        c.rect(7.3, 11, 12.7, 14.5, fill=bulb)
        c.ellipse(6.8, 4.2, 9.5, 7.2, fill=WHITE)
        c.rect(7, 14, 13, 18, fill=GREY, radius=0.8)
        c.line([(7.3, 15.3), (12.7, 15.3)], fill=(100, 100, 110, 255), width=0.6)
        c.line([(7.3, 16.8), (12.7, 16.8)], fill=(100, 100, 110, 255), width=0.6)
        frames.append((c.picture(), 500 if glow else 350))
    return frames


def brow():
    frames = []
    for lift in (0, 1.5):
        c = Canvas(); face(c); dot_eyes(c)
        c.line([(5, 4.6), (8.8, 4.6)], fill=INK, width=1.0)
        c.line([(11.2, 4.2 - lift), (15, 3.4 - lift)], fill=INK, width=1.0)
        c.arc(6, 8, 15, 15, 20, 110, fill=INK, width=1.3)   # smirk
        frames.append((c.picture(), 600 if lift == 0 else 400))
    return frames


def crazy():
    frames = []
    for step in range(4):
        c = Canvas(); face(c)
        a = step * math.pi / 2
        for i, ex in enumerate((7.0, 13.0)):
            c.ellipse(ex - 2.3, 4.7, ex + 2.3, 9.3, fill=WHITE)
            sign = 1 if i == 0 else -1
            px, py = ex + 1.1 * math.cos(a * sign), 7 + 1.1 * math.sin(a * sign)
            c.ellipse(px - 1.0, py - 1.0, px + 1.0, py + 1.0, fill=INK)
        c.arc(5, 7, 15, 15.5, 20, 160, fill=INK, width=1.3)
        c.chord(9.5, 12.5, 13.5, 17.5, 0, 180, fill=TONGUE)
        frames.append((c.picture(), 130))
    return frames


def excl():
    frames = []
    for on in (True, False):
        c = Canvas()
        col = RED if on else (235, 120, 120, 255)
        c.polygon([(7.6, 1.5), (12.4, 1.5), (11.2, 13), (8.8, 13)], fill=col)
        c.ellipse(8.2, 14.6, 11.8, 18.2, fill=col)
        frames.append((c.picture(), 500 if on else 250))
    return frames


def question():
    frames = []
    for on in (True, False):
        c = Canvas()
        col = BLUE if on else (140, 185, 240, 255)
        c.arc(5, 1.5, 15, 11, 180, 400, fill=col, width=2.6)
        c.line([(12.8, 9.5), (10, 11.2), (10, 13.2)], fill=col, width=2.6)
        c.ellipse(8.2, 14.8, 11.8, 18.4, fill=col)
        frames.append((c.picture(), 500 if on else 250))
    return frames


def hand(tilt):
    """An open hand, palm out, turned by tilt degrees about its wrist."""
    h = Canvas(26, 20)
    for fx, top in ((19.4, 6.0), (21.0, 5.0), (22.6, 5.2), (24.2, 6.4)):
        h.line([(fx, 10.5), (fx, top)], fill=OUTLINE, width=1.9)
        h.line([(fx, 10.5), (fx, top)], fill=YELLOW, width=1.0)
    h.line([(18.6, 12.8), (17.2, 10.6)], fill=OUTLINE, width=1.9)   # thumb
    h.line([(18.6, 12.8), (17.2, 10.6)], fill=YELLOW, width=1.0)
    h.ellipse(18.2, 8.8, 25.2, 15.6, fill=OUTLINE)
    h.ellipse(18.9, 9.5, 24.5, 14.9, fill=YELLOW)
    h.rect(20.2, 14.6, 23.4, 18.6, fill=OUTLINE, radius=0.6)
    h.rect(20.8, 14.6, 22.8, 18.0, fill=YELLOW, radius=0.4)
    return h.img.rotate(-tilt, resample=Image.BICUBIC, center=(21.8 * SCALE, 18 * SCALE))


def bye2():
    frames = []
    for tilt in (-16, 0, 16, 0):
        c = Canvas(26, 20); face(c); dot_eyes(c); smile_mouth(c)
        c.img.alpha_composite(hand(tilt))
        frames.append((c.picture(), 140))
    return frames


def cool():
    c = Canvas(); face(c)
    c.rect(3.6, 5.4, 9.3, 9.4, fill=GLASS, radius=1.4)
    c.rect(10.7, 5.4, 16.4, 9.4, fill=GLASS, radius=1.4)
    c.line([(3, 6.2), (17, 6.2)], fill=GLASS, width=0.9)
    c.line([(4.8, 6.3), (6.3, 6.3)], fill=(200, 200, 220, 255), width=0.6)
    c.line([(11.9, 6.3), (13.4, 6.3)], fill=(200, 200, 220, 255), width=0.6)
    c.arc(5.5, 7.5, 15.5, 15.5, 30, 150, fill=INK, width=1.4)
    return [(c.picture(), 0)]


def cry():
    frames = []
    for step in range(3):
        c = Canvas(); face(c)
        for ex in (7.0, 13.0):
            c.line([(ex - 1.6, 7.4), (ex + 1.6, 7.4)], fill=INK, width=1.1)
        c.line([(5.6, 5.6), (8.4, 4.6)], fill=INK, width=0.9)
        c.line([(11.6, 4.6), (14.4, 5.6)], fill=INK, width=0.9)
        c.arc(6, 12.5, 14, 18.5, 205, 335, fill=INK, width=1.3)
        for ex in (6.2, 13.8):
            ty = 8.8 + step * 2.6
            c.polygon([(ex, ty - 1.2), (ex - 1.1, ty + 0.6), (ex + 1.1, ty + 0.6)], fill=TEAR)
            c.ellipse(ex - 1.1, ty, ex + 1.1, ty + 2.0, fill=TEAR)
        frames.append((c.picture(), 220))
    return frames


PICTURES = [
    ("smile.gif", smile), ("biggrin.gif", biggrin), ("confusedS.gif", confusedS),
    ("confused2.gif", confused2), ("disgust.gif", disgust), ("yes.gif", yes),
    ("no.gif", no), ("sun.gif", sun), ("lol.gif", lol), ("unsure.gif", unsure),
    ("idea.gif", idea), ("brow.gif", brow), ("crazy.gif", crazy), ("excl.gif", excl),
    ("question.gif", question), ("bye2.gif", bye2), ("cool.gif", cool), ("cry.gif", cry),
]


def to_palette(rgba):
    """RGBA -> palette picture; index 255 is the transparent colour. Edges are
    blended over white, the transcript's background."""
    alpha = rgba.getchannel("A")
    rgb = Image.new("RGB", rgba.size, (255, 255, 255))
    rgb.paste(rgba, mask=alpha)
    p = rgb.quantize(colors=255, method=Image.MEDIANCUT, dither=Image.NONE)
    palette = p.getpalette()[: 255 * 3]
    palette += [0, 0, 0] * (255 - len(palette) // 3)
    p.putpalette(palette + list(KEY))
    clear = alpha.point(lambda a: 255 if a < 96 else 0)
    p.paste(255, mask=clear)
    return p


def write_gif(path, frames):
    pics = [to_palette(f) for f, _ in frames]
    if len(pics) == 1:
        pics[0].save(path, transparency=255, optimize=False)
    else:
        pics[0].save(path, save_all=True, append_images=pics[1:], loop=0,
                     duration=[d for _, d in frames], transparency=255, disposal=2,
                     optimize=False)


# ---------------------------------------------------------------- sounds

RATE = 22050


def tone(freq, seconds, volume, decay):
    """A soft bell-like tone: the note and two quiet overtones, with a short
    attack and an exponential fade."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.006) * math.exp(-t * decay)
        v = (math.sin(2 * math.pi * freq * t)
             + 0.30 * math.sin(2 * math.pi * freq * 2 * t)
             + 0.12 * math.sin(2 * math.pi * freq * 3 * t)) / 1.42
        out.append(v * env * volume)
    return out


def mix(parts, seconds):
    """parts: (start second, samples). Returns samples of the given length."""
    total = [0.0] * int(RATE * seconds)
    for start, samples in parts:
        s = int(start * RATE)
        for i, v in enumerate(samples):
            if s + i < len(total):
                total[s + i] += v
    # fade the last 10 ms so the sound ends without a click
    fade = int(RATE * 0.010)
    for i in range(fade):
        total[-1 - i] *= i / fade
    return total


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32000)) for v in samples))


SOUNDS = {
    # a chat line: a quick, light two-note chime going up
    "message.wav": lambda: mix([(0.00, tone(880.0, 0.16, 0.45, 18)),
                                (0.07, tone(1318.5, 0.22, 0.40, 14))], 0.30),
    # a private message: three warmer notes, a little rising arpeggio
    "pmprivate.wav": lambda: mix([(0.00, tone(659.3, 0.20, 0.42, 12)),
                                  (0.09, tone(830.6, 0.20, 0.40, 12)),
                                  (0.18, tone(987.8, 0.30, 0.40, 9))], 0.50),
    # a system notice: two lower notes going down
    "system.wav": lambda: mix([(0.00, tone(587.3, 0.22, 0.50, 9)),
                               (0.13, tone(440.0, 0.32, 0.50, 7))], 0.46),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")
    smile_dir = os.path.join(out, "smile")
    sound_dir = os.path.join(out, "sound")
    os.makedirs(smile_dir, exist_ok=True)
    os.makedirs(sound_dir, exist_ok=True)
    for name, draw in PICTURES:
        write_gif(os.path.join(smile_dir, name), draw())
    for name, make in SOUNDS.items():
        write_wav(os.path.join(sound_dir, name), make())
    print("wrote %d pictures to %s and %d sounds to %s"
          % (len(PICTURES), os.path.normpath(smile_dir), len(SOUNDS), os.path.normpath(sound_dir)))


if __name__ == "__main__":
    main()
