#!/usr/bin/env python3
"""Draws the sample art that ships with the viewer and writes it as ANSI files.

Each picture is drawn with the kit in textmode.py (half-block pixels, shade
characters, glyphs) and written as CP437 text with ESC[...m colour changes,
CR LF line ends (a full 80-column row wraps by itself instead), a Ctrl-Z and
a SAUCE record. Run it from this folder to regenerate the .ANS files:

    python3 make_samples.py

The pictures are seeded, so every run writes the same bytes.
"""
import math
import random
import os
import struct

# ---------------------------------------------------------------------------
# The drawing kit
# ---------------------------------------------------------------------------
#
# A small drawing kit for 80-column block-character art in the 16 VGA colours.
#
# A picture is a grid of text cells. Each cell either holds two "pixels" (its
# upper and lower half, drawn with the half blocks DFh/DCh, the full block DBh
# or a blank) or a glyph of its own: a shade (B0h-B2h), a letter, a line
# character. Drawing a pixel into a glyph cell first turns the glyph into two
# pixels of the colour it looks most like, so sprites can be drawn over shaded
# backgrounds.
#
# Backgrounds can only be the eight dark colours (the high attribute bit is
# blink), so a cell whose two halves are both bright colours cannot be shown
# exactly; the lower half is then drawn in its dark counterpart.
#
# The encoder writes the least colour codes it can: each cell is a set of
# equivalent (glyph, foreground, background) choices, and the one that needs
# no change of colour, or the shortest one, is taken.


W = 80
FULL, DARK, MEDIUM, LIGHT = 0xDB, 0xB2, 0xB1, 0xB0
UPPER, LOWER, LEFT, RIGHT = 0xDF, 0xDC, 0xDD, 0xDE
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # adapter colour -> ANSI colour number
SHADES = [0x20, LIGHT, MEDIUM, DARK, FULL]

# Codes that a viewer acts on instead of drawing: never written as glyphs.
CONTROL = {0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1A, 0x1B}

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def bayer(x, y):
    """Ordered-dither threshold in [0, 1) for position (x, y)."""
    return (BAYER4[y % 4][x % 4] + 0.5) / 16.0


def dark(c):
    return c & 7


class Art:
    def __init__(self, rows, fill=BLACK):
        self.rows = rows
        self.height = rows * 2  # pixel rows
        self.px = [[fill] * W for _ in range(self.height)]
        self.glyph = [[None] * W for _ in range(rows)]  # (ch, fg, bg, blink) or None

    # --- pixels -----------------------------------------------------------
    def inside(self, x, y):
        return 0 <= x < W and 0 <= y < self.height

    def get(self, x, y):
        """The colour the pixel at (x, y) shows, glyph cells included."""
        if not self.inside(x, y):
            return None
        g = self.glyph[y // 2][x]
        if g is None:
            return self.px[y][x]
        return self._glyph_colour(g, y % 2)

    @staticmethod
    def _glyph_colour(g, half):
        ch, fg, bg, _ = g
        if ch == UPPER:
            return fg if half == 0 else bg
        if ch == LOWER:
            return bg if half == 0 else fg
        if ch in (FULL, DARK, MEDIUM):
            return fg
        return bg

    def _flatten(self, cx, cy):
        g = self.glyph[cy][cx]
        if g is not None:
            self.px[cy * 2][cx] = self._glyph_colour(g, 0)
            self.px[cy * 2 + 1][cx] = self._glyph_colour(g, 1)
            self.glyph[cy][cx] = None

    def pset(self, x, y, c):
        x, y = int(x), int(y)
        if c is None or not self.inside(x, y):
            return
        self._flatten(x, y // 2)
        self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Pixels x0..x1-1, y0..y1-1."""
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                self.pset(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.pset(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.pset(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), c)

    def sprite(self, x, y, rows, palette, flip=False):
        """Draws text rows of palette keys; keys missing from the palette are transparent."""
        for dy, line in enumerate(rows):
            if flip:
                line = line[::-1]
            for dx, k in enumerate(line):
                if k in palette:
                    self.pset(x + dx, y + dy, palette[k])

    # --- glyphs -----------------------------------------------------------
    def put(self, cx, cy, ch, fg, bg=None, blink=False):
        """A glyph cell; bg None keeps the background colour the cell shows now."""
        if not (0 <= cx < W and 0 <= cy < self.rows):
            return
        if bg is None:
            bg = self.cell_colour(cx, cy)
        assert ch not in CONTROL and 0 <= bg < 8, (ch, bg)
        self.glyph[cy][cx] = (ch, fg, bg, blink)

    def cell_colour(self, cx, cy):
        """A dark colour close to what the cell shows, for use as a background."""
        g = self.glyph[cy][cx]
        if g is not None:
            return g[2] if g[0] not in (FULL,) else dark(g[1])
        top, bottom = self.px[cy * 2][cx], self.px[cy * 2 + 1][cx]
        if top < 8:
            return top
        if bottom < 8:
            return bottom
        return dark(top)

    def text(self, cx, cy, s, fg, bg=None):
        for i, c in enumerate(s):
            self.put(cx + i, cy, ord(c) if isinstance(c, str) else c, fg, bg)

    def centred(self, cy, s, fg, bg=None):
        self.text((W - len(s)) // 2, cy, s, fg, bg)

    def shade(self, cx, cy, level, fg, bg):
        """Level 0 is all bg, 4 all fg; 1-3 the shade characters."""
        level = max(0, min(4, int(level)))
        if level == 0:
            self.put(cx, cy, 0x20, GREY, bg)
        elif level == 4:
            self.put(cx, cy, FULL, fg, bg)
        else:
            self.put(cx, cy, SHADES[level], fg, bg)

    def ramp(self, cx, cy, t, stops):
        """A dithered gradient cell: t in [0, 1] along a list of (bg, fg) steps.

        Each step gives levels 1-4 of fg over bg; level 0 of the first step is
        its bg. So stops [(BLACK, BLUE), (BLUE, MAGENTA)] run black, shades of
        blue, blue, shades of magenta over blue, magenta. A step (bg, fg, True)
        runs the other way, from levels 3 to 0: from the previous fg into bg.
        """
        n = len(stops) * 4
        v = max(0.0, min(1.0, t)) * n + bayer(cx, cy) - 0.5
        i = max(0, min(n, int(round(v))))
        if i == 0:
            self.put(cx, cy, 0x20, GREY, stops[0][0])
            return
        seg, level = (i - 1) // 4, (i - 1) % 4 + 1
        bg, fg = stops[seg][:2]
        if len(stops[seg]) > 2 and stops[seg][2]:  # a step that fades fg out into bg
            level = 4 - level
        self.shade(cx, cy, level, fg, bg)

    # --- output -----------------------------------------------------------
    def _choices(self, cx, cy):
        """Equivalent (glyph, fg, bg) ways to show a cell; None means any."""
        g = self.glyph[cy][cx]
        if g is not None:
            ch, fg, bg, blink = g
            if ch == 0x20 and not blink:
                return [(0x20, None, bg, False)]
            return [(ch, fg, bg, blink)]
        top, bottom = self.px[cy * 2][cx], self.px[cy * 2 + 1][cx]
        if top >= 8 and bottom >= 8 and top != bottom:
            bottom = dark(bottom)
        if top == bottom:
            c = top
            out = [(FULL, c, None, False)]
            if c < 8:
                out.append((0x20, None, c, False))
            return out
        out = []
        if bottom < 8:
            out.append((UPPER, top, bottom, False))
        if top < 8:
            out.append((LOWER, bottom, top, False))
        return out

    @staticmethod
    def _black(choice):
        ch, fg, bg, blink = choice
        return bg == 0 and (ch == 0x20 or fg == 0) and not blink

    def encode(self):
        out = bytearray()
        state = [7, 0, False]  # fg, bg, blink: the reader starts at 07h
        run = 0  # bytes since the last space, "m" or line end

        def sgr(fg, bg, blink):
            cfg, cbg, cblink = state
            fg = cfg if fg is None else fg
            bg = cbg if bg is None else bg
            if (fg, bg, blink) == (cfg, cbg, cblink):
                return b"", (fg, bg, blink)
            if (cfg >= 8 and fg < 8) or (cblink and not blink):
                codes = ["0"]
                if fg >= 8:
                    codes.append("1")
                if blink:
                    codes.append("5")
                if fg & 7 != 7:
                    codes.append("3%d" % ANSI[fg & 7])
                if bg != 0:
                    codes.append("4%d" % ANSI[bg])
            else:
                codes = []
                if fg >= 8 and cfg < 8:
                    codes.append("1")
                if blink and not cblink:
                    codes.append("5")
                if fg & 7 != cfg & 7:
                    codes.append("3%d" % ANSI[fg & 7])
                if bg != cbg:
                    codes.append("4%d" % ANSI[bg])
            return b"\x1b[" + ";".join(codes).encode() + b"m", (fg, bg, blink)

        for cy in range(self.rows):
            row = [self._choices(cx, cy) for cx in range(W)]
            last = W
            while last > 1 and any(self._black(c) for c in row[last - 1]):
                last -= 1
            if cy == self.rows - 1 and last == W:
                raise ValueError("the last row must not fill column 80")
            for cx in range(last):
                best = None
                for choice in row[cx]:
                    code, new = sgr(choice[1], choice[2], choice[3])
                    if best is None or len(code) < len(best[0]):
                        best = (code, new, choice[0])
                code, new, ch = best
                if run + len(code) + 1 > 200 and not code:
                    # A redundant colour code ends the reader's chunk, which
                    # holds at most 255 characters.
                    code = b"\x1b[%dm" % (30 + ANSI[state[0] & 7])
                out += code
                if code:
                    run = 0
                state[:] = new
                out.append(ch)
                run = 0 if ch in (0x20, 0x6D) else run + 1
            if last < W:
                out += b"\r\n"
                run = 0
        return bytes(out)


def sauce(title, author, group, rows, size, date="20250601"):
    record = b"SAUCE00"
    record += title.encode("ascii").ljust(35)[:35]
    record += author.encode("ascii").ljust(20)[:20]
    record += group.encode("ascii").ljust(20)[:20]
    record += date.encode("ascii")
    # FileSize, DataType 1 (character), FileType 1 (ANSi), TInfo1 columns,
    # TInfo2 rows, TInfo3, TInfo4, Comments, TFlags: blink mode, 9-dot
    # letter spacing (04h), legacy aspect ratio (08h).
    record += struct.pack("<IBBHHHHBB", size, 1, 1, W, rows, 0, 0, 0, 0x0C)
    record += b"IBM VGA".ljust(22, b"\0")
    assert len(record) == 128
    return record


def save(name, art, title, author="textmode-art team", group="viewer samples"):
    body = art.encode()
    data = body + b"\x1a" + sauce(title, author, group, art.rows, len(body))
    # The pieces live in samples/ beside this script.
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "samples", name)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)



def grain(x, y, seed=0):
    """A repeatable value in [0, 1) for a position: texture for rock and sand."""
    h = (int(x) * 374761393 + int(y) * 668265263 + seed * 982451653) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def stone(x, y, top, light=GREY, mid=DGREY, deep=BLACK):
    """Rock colour at (x, y): lit near its top edge, cracked and darker below."""
    g = grain(x, y) + 0.35 * math.sin(x * 0.7 + y * 0.45) + 0.25 * math.sin(x * 0.23 - y * 0.6)
    if y - top < 2 and g > 0.2:
        return light
    if g > 1.05:
        return light
    if g < 0.05:
        return deep
    return mid


def sand(x, y, seed=3):
    g = grain(x, y, seed) + 0.3 * math.sin(x * 0.5 + y * 0.2)
    return YELLOW if g > 1.22 else (BROWN if g > 0.25 else DGREY)


# ---------------------------------------------------------------------------
# Harbour at dusk, 25 rows
# ---------------------------------------------------------------------------

def dusk():
    a = Art(25)
    rnd = random.Random(1987)
    horizon = 29  # first pixel row of the sea
    sun_x, sun_y, sun_r = 55.0, 27.0, 8.5

    # Sky: a dithered ramp from night blue to the red glow at the horizon,
    # lighter towards the sun.
    stops = [(BLACK, BLUE), (BLUE, MAGENTA), (MAGENTA, RED), (RED, YELLOW)]
    for cy in range(15):
        for cx in range(W):
            t = (cy / 14.0) ** 0.85
            glow = max(0.0, 1.0 - abs(cx - sun_x) / 38.0) * 0.22 * (cy / 14.0)
            a.ramp(cx, cy, t * 0.86 + glow, stops)
    for _ in range(40):  # stars in the dark top of the sky
        cx, cy = rnd.randrange(W), rnd.randrange(5)
        g = a.glyph[cy][cx]
        if g and g[0] in (0x20, LIGHT) and rnd.random() < 0.8 - cy * 0.15:
            ch = rnd.choice([0xFA, 0xFA, 0xFA, 0xF9, ord("+")])
            a.put(cx, cy, ch, rnd.choice([GREY, WHITE, DGREY, LCYAN]))
    a.put(17, 1, ord("*"), WHITE)
    a.put(63, 2, ord("+"), WHITE)

    # Long thin clouds, dark on top and lit from below by the low sun.
    for cx0, cy0, length in [(8, 13, 26), (26, 17, 24), (60, 16, 18), (2, 19, 14), (66, 24, 12), (46, 12, 20)]:
        for x in range(cx0, cx0 + length):
            u = (x - cx0) / length
            thick = math.sin(u * math.pi)
            if thick < 0.15:
                continue
            a.pset(x, cy0, MAGENTA if cy0 < 18 else RED)
            if thick > 0.45:
                a.pset(x, cy0 + 1, LRED if abs(x - sun_x) < 26 else MAGENTA)
            if thick > 0.8 and cy0 > 16:
                a.pset(x, cy0 - 1, MAGENTA)

    # The sun, half sunk, crossed by bands of cloud.
    for y in range(int(sun_y - sun_r), horizon):
        for x in range(int(sun_x - sun_r * 1.2), int(sun_x + sun_r * 1.2) + 1):
            d = math.hypot((x + 0.5 - sun_x) / 1.1, y + 0.5 - sun_y) / sun_r
            if d <= 1.0:
                if y in (23, 26):
                    a.pset(x, y, RED)
                elif d < 0.45 and y < 23:
                    a.pset(x, y, WHITE)
                elif d < 0.85:
                    a.pset(x, y, YELLOW)
                else:
                    a.pset(x, y, LRED)

    # Hills with a town on the left, a headland with a lighthouse on the right.
    def hill(x):
        return 19 + 3.0 * math.sin(x * 0.11 + 0.6) + 1.6 * math.sin(x * 0.31) + max(0, x - 30) * 0.55

    for x in range(0, 46):
        top = int(hill(x))
        for y in range(top, horizon + 2):
            a.pset(x, y, BLACK)
    houses = [(1, 5, 4), (6, 4, 6), (11, 3, 5), (16, 6, 8), (23, 4, 5), (28, 5, 4), (33, 3, 3), (37, 4, 2)]
    for hx, hw, hh in houses:
        base = int(hill(hx + hw / 2)) + 2
        a.rect(hx, base - hh, hx + hw, base + 1, BLACK)
        for i in range(hw):  # a pitched roof
            a.pset(hx + i, base - hh - (1 if 0 < i < hw - 1 else 0), BLACK)
        for wy in range(base - hh + 1, base, 2):
            for wx in range(hx + 1, hx + hw - 1, 2):
                if rnd.random() < 0.45:
                    a.pset(wx, wy, rnd.choice([YELLOW, YELLOW, BROWN]))
    # church tower with a spire
    a.rect(20, 9, 22, 20, BLACK)
    a.pset(20, 7, BLACK)
    a.pset(21, 8, BLACK)
    a.pset(20, 8, BLACK)
    a.put(20, 2, 0xB3, BLACK)
    a.pset(21, 12, YELLOW)

    def headland(x):
        return 21 + (79 - x) * 0.55 - 1.2 * math.sin(x * 0.7)

    for x in range(64, W):
        for y in range(int(headland(x)), horizon + 2):
            a.pset(x, y, BLACK)
    # lighthouse: striped tower, lamp room, cap
    for y in range(9, 22):
        for x in (72, 73, 74):
            a.pset(x, y, WHITE if (y // 2) % 2 == 0 else RED)
        a.pset(71, y, BLACK) if y > 15 else None
        a.pset(75, y, BLACK) if y > 15 else None
    a.rect(71, 7, 76, 9, YELLOW)
    a.pset(73, 7, WHITE)
    a.rect(71, 6, 76, 7, BLACK)
    a.pset(73, 5, BLACK)
    a.rect(70, 9, 77, 10, DGREY)
    # the beam: light shades over the sky to the left of the lamp
    for cx in range(44, 71):
        u = (71 - cx) / 27.0
        for cy in (3,) if u > 0.55 else (3, 4):
            g = a.glyph[cy][cx]
            if g is None:
                continue
            level = 2 if u < 0.3 else 1
            if cy == 4 and u > 0.3:
                continue
            a.put(cx, cy, [LIGHT, MEDIUM][level - 1], YELLOW, g[2])
    a.put(69, 3, DARK, YELLOW, BROWN)
    a.put(70, 3, FULL, YELLOW)

    # The sea: dark blue with long ripples that mirror the sky, the sun's
    # path broken into strokes, the lights of the town drawn out downwards.
    for y in range(horizon, 50):
        depth = (y - horizon) / (50 - horizon)
        f = 0.9 - depth * 0.6
        p1, p2 = rnd.uniform(0, 6.3), rnd.uniform(0, 6.3)
        for x in range(W):
            n = math.sin(x * f + p1) + 0.7 * math.sin(x * f * 2.3 + p2)
            c = BLUE
            if depth < 0.1:
                c = MAGENTA if n > -0.9 else BLUE
                if n > 1.2:
                    c = LRED
            elif n > 1.35:
                c = LBLUE if depth > 0.3 else MAGENTA
            elif n > 1.0 and depth < 0.5:
                c = MAGENTA
            elif n < -1.45 and depth > 0.35:
                c = BLACK
            a.pset(x, y, c)
        half = 3.5 + depth * 6
        x = int(sun_x - half) + rnd.randrange(-1, 2)
        while x < sun_x + half:
            length = rnd.randrange(2, 6)
            for i in range(length):
                d = abs(x + i - sun_x) / half
                if d < 0.3 and depth < 0.5:
                    c = WHITE if rnd.random() < 0.5 else YELLOW
                elif d < 0.7:
                    c = YELLOW if rnd.random() < 0.75 else LRED
                else:
                    c = LRED if rnd.random() < 0.6 else RED
                if x + i < sun_x + half:
                    a.pset(x + i, y, c)
            x += length + rnd.randrange(1, 3 + int(depth * 3))
    for lx in (3, 9, 24, 29, 73):  # lights of the town, drawn out by the ripples
        for y in range(horizon + 3, horizon + 11):
            if rnd.random() < 0.55:
                a.pset(lx + (y % 3 == 0), y, YELLOW if y < horizon + 6 else BROWN)

    # Harbour wall along the left shore, with bollards.
    for x in range(0, 34):
        a.pset(x, horizon, DGREY)
        a.pset(x, horizon + 1, BLACK)
        a.pset(x, horizon + 2, BLACK if x % 5 else DGREY)
    for x in (3, 11, 19, 27):
        a.pset(x, horizon - 1, DGREY)

    # A fishing boat at the wall, lamp lit.
    boat = [
        "........M.......",
        "........M.......",
        "....wwwwMww.....",
        "....wyywwyw#....",
        "w...wwwwwww#...w",
        "rrrrrrrrrrrrrrrr",
        ".wwwwwwwwwwwwww.",
        "..kkkkkkkkkkkk..",
    ]
    a.sprite(12, horizon - 5, boat, {"M": DGREY, "w": WHITE, "y": YELLOW, "#": GREY, "r": RED, "k": BLACK})
    for i, x in enumerate(range(15, 27)):  # its reflection
        a.pset(x + (i % 3 == 0), horizon + 3, BLACK)
        if 2 < i < 10:
            a.pset(x + (i % 2), horizon + 4, BLACK if i % 3 else RED)
    a.pset(18, horizon + 5, YELLOW)
    a.pset(17, horizon + 6, BROWN)

    # A sailing yacht at anchor, its mast thin against the sky.
    for cy in range(4, 15):
        if a.glyph[cy][41] is not None or cy < 14:
            a.put(41, cy, 0xB3, BLACK)
    yacht = [
        "............k.....",
        ".wwwwwwwwwwwwwwww.",
        "..kkkkkkkkkkkkkk..",
        "...kkkkkkkkkkkk...",
    ]
    a.sprite(33, horizon + 2, yacht, {"w": GREY, "k": BLACK})
    a.rect(39, horizon + 1, 45, horizon + 2, BLACK)
    a.pset(44, horizon + 1, YELLOW)
    a.rect(41, horizon - 1, 42, horizon + 1, BLACK)
    for i, x in enumerate(range(35, 49)):
        if i % 4:
            a.pset(x + (i % 2), horizon + 6, BLACK)
    for y in range(horizon + 7, horizon + 16):  # the mast in the water
        if y % 4 != 3:
            a.pset(41 + (1 if (y // 2) % 2 else 0), y, BLACK)

    # A rowing boat out in the sun's path.
    row_boat = [
        "...k....",
        "..kkk..k",
        "kkkkkkkk",
        ".kkkkkk.",
    ]
    a.sprite(58, horizon - 1, row_boat, {"k": BLACK})
    a.line(57, horizon + 3, 55, horizon + 5, BLACK)

    # Gulls.
    for gx, gy in [(29, 11), (36, 8), (46, 12)]:
        a.sprite(gx, gy, ["kk...kk", "..k.k..", "...k..."], {"k": BLACK})

    # Foreground: the end of a jetty in black, with its posts and a lantern.
    a.rect(0, 44, 23, 45, BLACK)
    a.rect(0, 45, 22, 46, BROWN)
    for x in range(1, 23, 5):
        a.rect(x, 46, x + 2, 48, BLACK)
        a.pset(x + 2, 47, BLUE)
    a.rect(20, 37, 21, 44, BLACK)
    a.rect(19, 35, 22, 36, BLACK)
    a.pset(20, 36, YELLOW)
    for y in (40, 42, 44):
        a.pset(20 + (y % 4 == 0), y + 4, BROWN)
    a.rect(0, 48, W, 50, BLACK)
    for cx in range(24, W, 1):
        a.put(cx, 24, [0xDF, 0xDF, 0xDF, 0xDF][cx % 4], BLUE, BLACK)
    a.text(2, 24, "harbour at dusk", DGREY, BLACK)
    tag = "\xfa textmode-art team \xfa"
    a.text(79 - len(tag) - 1, 24, [ord(c) for c in tag], DGREY, BLACK)
    a.put(79, 24, 0x20, GREY, BLACK)
    return a

# ---------------------------------------------------------------------------
# The title logo, 32 rows
# ---------------------------------------------------------------------------

LETTERS = {
    "V": [
        "###....###",
        "###....###",
        "###....###",
        "###....###",
        "###....###",
        "###....###",
        "###....###",
        ".###..###.",
        ".###..###.",
        ".###..###.",
        "..######..",
        "..######..",
        "...####...",
        "...####...",
        "....##....",
        "....##....",
    ],
    "I": [
        "#######",
        "#######",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "..###..",
        "#######",
        "#######",
    ],
    "E": [
        "#########",
        "#########",
        "###......",
        "###......",
        "###......",
        "###......",
        "#######..",
        "#######..",
        "#######..",
        "###......",
        "###......",
        "###......",
        "###......",
        "###......",
        "#########",
        "#########",
    ],
    "W": [
        "###......###",
        "###......###",
        "###......###",
        "###......###",
        "###......###",
        "###..##..###",
        "###.####.###",
        "###.####.###",
        "############",
        "############",
        "#####..#####",
        "####....####",
        "###......###",
        "###......###",
        "##........##",
        "#..........#",
    ],
    "R": [
        "########.",
        "#########",
        "###...###",
        "###...###",
        "###...###",
        "###...###",
        "#########",
        "########.",
        "###.###..",
        "###..###.",
        "###..###.",
        "###...###",
        "###...###",
        "###...###",
        "###....##",
        "###....##",
    ],
}

# The face's colour on each pixel row: a chrome of sky above a dark
# horizon line and the glow of the ground below it.
CHROME = [WHITE, WHITE, WHITE, GREY, LCYAN, LCYAN, LCYAN, CYAN, CYAN, BLUE,
          MAGENTA, LMAGENTA, LMAGENTA, LMAGENTA, LMAGENTA, MAGENTA]


def logo():
    rows = 32
    a = Art(rows)
    rnd = random.Random(386)
    for _ in range(70):  # stars
        cx, cy = rnd.randrange(W), rnd.randrange(20)
        a.put(cx, cy, rnd.choice([0xFA, 0xFA, 0xF9, ord("."), ord("+")]),
              rnd.choice([DGREY, DGREY, GREY, BLUE, LBLUE, WHITE]), BLACK)

    # The floor: a grid in perspective running to the horizon.
    horizon, vx = 42, 40.0
    for y in range(horizon, rows * 2 - 2):
        for x in range(W):
            a.pset(x, y, BLACK)
    for k in range(-14, 15):
        x0, x1, bottom = vx + k * 1.5, vx + k * 10.0, rows * 2 - 3
        t0 = 3.0 / (bottom - horizon)
        a.line(x0 + (x1 - x0) * t0, horizon + 3, x1, bottom, MAGENTA)
    for dy, colour in ((2, BLUE), (4, MAGENTA), (7, MAGENTA), (11, LMAGENTA), (16, LMAGENTA)):
        for x in range(W):
            a.pset(x, horizon + dy, colour)
    for x in range(W):
        a.pset(x, horizon, LBLUE if 18 < x < 62 else BLUE)
    # glow over the horizon
    for cx in range(W):
        t = max(0.0, 1.0 - abs(cx - 40) / 44.0)
        a.ramp(cx, horizon // 2 - 1, t * 0.4, [(BLACK, BLUE), (BLUE, MAGENTA)])

    # The title: chrome faces over a three-step extrusion and a shadow.
    word = "VIEWER"
    widths = [len(LETTERS[c][0]) for c in word]
    gap = 3
    total = sum(widths) + gap * (len(word) - 1) + 2
    left, top = (W - total) // 2, 10
    pixels = set()
    x = left
    for c, w in zip(word, widths):
        for dy, line in enumerate(LETTERS[c]):
            for dx, k in enumerate(line):
                if k == "#":
                    pixels.add((x + dx, top + dy))
        x += w + gap
    for (px, py) in pixels:  # soft shadow on the floor side
        a.pset(px + 3, py + 3, DGREY if (px + py) % 2 else BLACK)
    for step, colour in ((2, BLUE), (1, BLUE)):
        for (px, py) in pixels:
            a.pset(px + step, py + step, colour)
    for (px, py) in pixels:
        a.pset(px, py, CHROME[py - top])
    # glints
    for gx, gy in [(left + 1, top), (left + 28, top), (left + 55, top + 1)]:
        a.put(gx, gy // 2 - 1, ord("+"), WHITE, BLACK)

    # Subtitle band between the title and the floor.
    band = "\xdc" * 64
    a.text(8, 15, [0xDC] * 64, BLUE, BLACK)
    sub = "ANSi art, smooth, one scanline at a time"
    a.text(8, 16, [0x20] * 64, GREY, BLUE)
    a.text((W - len(sub)) // 2, 16, sub, WHITE, BLUE)
    for i, ch in enumerate([LIGHT, MEDIUM, DARK]):
        a.put(8 + i, 16, ch, CYAN, BLUE)
        a.put(71 - i, 16, ch, CYAN, BLUE)
    a.text(8, 17, [0xDF] * 64, BLUE, BLACK)
    a.text(8, 17, [0xDF] * 64, BLUE, BLACK)

    # Signature.
    tag = "\xfe viewer samples \xfe textmode-art team \xfe"
    a.text(79 - len(tag), rows - 1, [ord(c) for c in tag], DGREY, BLACK)
    a.text(1, rows - 1, "tmt!", LMAGENTA, BLACK)
    return a


# ---------------------------------------------------------------------------
# Descent: a dive from the sky to the sea floor, 300 rows
# ---------------------------------------------------------------------------

FISH = {
    "tang": (["...yyy...", ".yyyyyy.y", "yyyyykyyy", ".yyyyyy.y", "...yyy..."], {"y": YELLOW, "k": BLACK}),
    "clown": (["..oow...", "owoowoo.o", "owookowoo", "owoowoo.o", "..oow..."],
              {"o": BROWN, "w": WHITE, "k": BLACK}),
    "blue": (["..bbb..", "bbbbbb.b", "bbbwbbbb", "bbbbbb.b", "..bbb.."], {"b": LBLUE, "w": WHITE}),
    "red": (["...rr...", ".rrrrrr.r", "rrrrrkrrr", ".rrrrrr.r", "...rr..."], {"r": LRED, "k": BLACK}),
    "grey": (["..gg..", "gggggg.g", "ggwgggg", "gggggg.g", "..gg.."], {"g": GREY, "w": WHITE}),
}
FISH["tang"] = (["....yyy...", "..yyyyyyy..y", ".yyyyyyyyyyy", "yykyyyyyyyy.", ".yyyyyyyyyyy", "..yyyyyyy..y",
                 "....yyy..."], {"y": YELLOW, "k": BLACK})
FISH["clown"] = (["...ooo.....", ".owoowoo..o", "ookwoowooooo", ".owoowoo..o", "...ooo....."],
                 {"o": BROWN, "w": WHITE, "k": BLACK})

TURTLE = [
    "......gg.gg........",
    ".....ggbbbbgg......",
    "....gbbybbybbg..LLL",
    "..LgbybbybbybbgLLkL",
    "LLLgbbybbybbybgLLLL",
    "...gggggggggggg.LL.",
    "..LL........LL.....",
    ".LL..........LL....",
]

SHARK = [
    "..............d.............",
    ".............dd.............",
    "............ddd.............",
    "d.........ddddddddd.........",
    "dd....ddddddddddddddddd.....",
    ".ddddddddddddddddddddddkdd..",
    "..dddggggggggggggggggddddddd",
    ".dd...gggggggggggggwwwwwwd..",
    "dd..........gg....g.........",
    "d.............g.............",
]

DIVER = [
    "......oo.....",
    ".....o..o....",
    "....kkk......",
    "...kcckyy....",
    "...kkkkyy....",
    "....kkkyy....",
    "...kkkkkyk...",
    "..k.kkkkk.k..",
    "..k.kkkkk..k.",
    ".....kkk.....",
    ".....k.k.....",
    ".....k..k....",
    "....y...y....",
    "....yy...yy..",
]

JELLY = [
    "..mmmmm..",
    ".mMMMMMm.",
    "mMMWMMMMm",
    "mmmmmmmmm",
    ".m.m.m.m.",
    ".m..m.m..",
    "m..m..m.m",
    ".m.m.m..m",
    "m..m..m.m",
    "..m.m..m.",
    ".m..m.m..",
    "m..m....m",
]

ANGLER = [
    "......y.......",
    ".....y.d......",
    "....d...dd....",
    "...dddddddd..d",
    "..dddddddddddd",
    ".dkYddddddddd.",
    "wdwdwdddddddd.",
    ".wdwddddddddd.",
    "..dddddddddddd",
    "....dddd.....d",
]

CHEST = [
    "...kkkkkkkkkkkkkkkkkkkk...",
    "..kbbbbbbbbbbbbbbbbbbbbk..",
    ".kbbybbbbbbbbbbbbbbbbybbk.",
    ".kbbybbbbbbbbbbbbbbbbybbk.",
    ".kyyyyyyyyyyyyyyyyyyyyyyk.",
    ".kwyYwYyYwyYGYwyYyYyRYwyk.",
    "kYwYyYwYyyYyYwYyYwyYyYyYYk",
    "kyyyyyyyyyyyyyyyyyyyyyyyyk",
    "kbbybbbbbbbbyyybbbbbbbybbk",
    "kbbybbbbbbbyykyybbbbbbybbk",
    "kbbybbbbbbbbyyybbbbbbbybbk",
    "kbbybbbbbbbbbbbbbbbbbbybbk",
    "kyyyyyyyyyyyyyyyyyyyyyyyyk",
    ".kkkkkkkkkkkkkkkkkkkkkkkk.",
]

CRAB = [
    ".r.r.....r.r.",
    "rr.rr...rr.rr",
    ".rrr.....rrr.",
    "...rrrrrrr...",
    "..rrkrrrkrr..",
    ".rrrrrrrrrrr.",
    "r.r.r...r.r.r",
]


def descent():
    rows = 300
    a = Art(rows)
    rnd = random.Random(1993)
    surface = 50  # pixel row where the sea begins (cell row 25)

    # --- the sky -----------------------------------------------------------
    for cy in range(surface // 2):
        for cx in range(W):
            t = cy / (surface / 2 - 1)
            a.ramp(cx, cy, 0.05 + 0.76 * t ** 1.1, [(BLUE, LBLUE), (CYAN, LBLUE, True), (CYAN, LCYAN), (CYAN, WHITE)])
    a.ellipse(64, 9, 5.5, 5, YELLOW)
    a.ellipse(64, 9, 3.2, 3, WHITE)
    def cloud(cx, cy, size):
        for i in range(int(size * 3)):
            ox = rnd.uniform(-size * 2.2, size * 2.2)
            oy = rnd.uniform(-size * 0.4, size * 0.3)
            r = size * rnd.uniform(0.5, 0.9) * (1 - abs(ox) / (size * 3.2))
            a.ellipse(cx + ox, cy + oy + 1.5, r * 1.3, r * 0.85, GREY)
        for i in range(int(size * 3)):
            ox = rnd.uniform(-size * 2.0, size * 2.0)
            oy = rnd.uniform(-size * 0.5, 0.0)
            r = size * rnd.uniform(0.5, 0.9) * (1 - abs(ox) / (size * 3.0))
            a.ellipse(cx + ox, cy + oy, r * 1.3, r * 0.85, WHITE)

    cloud(16, 16, 4.5)
    cloud(42, 26, 3.5)
    cloud(72, 34, 3)
    for gx, gy in [(28, 8), (34, 5), (46, 11), (22, 30)]:
        a.sprite(gx, gy, ["kk...kk", "..k.k..", "...k..."], {"k": DGREY if gy > 20 else BLACK})

    # title plate
    a.text(3, 2, [0xDC] * 26, BLUE, None)
    for cx in range(3, 29):
        a.put(cx, 3, 0x20, WHITE, BLUE)
        a.put(cx, 4, 0x20, WHITE, BLUE)
    a.text(5, 3, "D E S C E N T", WHITE, BLUE)
    a.text(5, 4, "a dive, 300 rows", LCYAN, BLUE)
    a.text(3, 5, [0xDF] * 26, BLUE, None)

    # --- the sea, background -------------------------------------------------
    stops = [(BLACK, BLUE), (BLUE, CYAN), (CYAN, LCYAN)]

    def water_t(cy):
        d = cy - surface // 2
        if d < 40:
            return 0.95 - d * 0.008
        if d < 110:
            return 0.63 - (d - 40) * 0.0043
        if d < 190:
            return 0.33 - (d - 110) * 0.0041
        return 0.0

    for cy in range(surface // 2, rows):
        for cx in range(W):
            t = water_t(cy)
            d = cy - surface // 2
            if d < 70:  # sunbeams slanting down from the surface
                band = (cx + cy * 0.45) % 23
                if band < 4:
                    t += 0.1 * (1 - d / 70.0)
                t += 0.03 * math.sin(cx * 0.5 + cy * 0.9) * (1 - d / 70.0)
            a.ramp(cx, cy, t, stops)

    # --- the surface: waves with foam ---------------------------------------
    for x in range(W):
        crest = surface + 1.3 * math.sin(x * 0.35) + 0.8 * math.sin(x * 0.13 + 2)
        for y in range(surface - 3, surface + 4):
            if y >= crest:
                a.pset(x, y, CYAN if y > crest + 2 else LCYAN)
        top = int(crest)
        a.pset(x, top, WHITE if math.sin(x * 0.35) > -0.2 else LCYAN)
        if math.sin(x * 0.35) > 0.6:
            a.pset(x, top - 1, WHITE)

    # the dive boat, its flag, the anchor line
    boat = [
        "........f.............",
        "........fRRRR.........",
        "........fRWRR.........",
        "........fRRWR.........",
        "........f.............",
        "....gggggggggg........",
        "....gccgccgccg........",
        "....gggggggggg.......w",
        "wwwwwwwwwwwwwwwwwwwwww",
        "rrrrrrrrrrrrrrrrrrrrr.",
        ".wwwwwwwwwwwwwwwwwww..",
        "..kkkkkkkkkkkkkkkkk...",
    ]
    a.sprite(46, surface - 10, boat, {"f": DGREY, "R": RED, "W": WHITE, "g": GREY, "c": LCYAN, "w": WHITE,
                                      "r": RED, "k": DGREY})
    for y in range(surface + 2, 250):  # the anchor line sways down to the floor
        x = 62 + 2.5 * math.sin(y * 0.02) + (y - surface) * 0.02
        if y % 2 == 0 or y < surface + 30:
            a.pset(x, y, GREY if y < 300 else DGREY)

    def bubbles(x, y0, y1):
        y = y0
        while y > y1:
            cx = int(x + 1.5 * math.sin(y * 0.3))
            g = a.glyph[y // 2][cx] if 0 <= cx < W else None
            bg = g[2] if g is not None else a.cell_colour(cx, y // 2)
            a.put(cx, y // 2, rnd.choice([ord("o"), 0xF8, ord("O"), 0xF9]), WHITE, bg)
            y -= rnd.randrange(3, 8)

    # --- the shallows: reef, fish, a turtle, the diver ---------------------
    def rock(x0, x1, ytop, ybottom, colour=DGREY, light=GREY):
        for x in range(x0, x1):
            u = (x - x0) / max(1, x1 - x0 - 1)
            top = ytop + (ybottom - ytop) * (1 - math.sin(u * math.pi)) * 0.9 + rnd.uniform(-1, 1)
            for y in range(int(top), ybottom):
                a.pset(x, y, stone(x, y, top, light, colour, BLACK))

    # cliffs down both sides, from the reef to the kelp
    for y in range(112, 580):
        wl = 3 + 2.5 * math.sin(y * 0.031) + 1.5 * math.sin(y * 0.11 + 1) + (3 if y < 150 else 0)
        wr = 4 + 2.5 * math.sin(y * 0.027 + 2) + 1.5 * math.sin(y * 0.09) + max(0, 150 - y) * 0.1
        if y < 130:
            wl = 0
        for x in range(0, int(wl)):
            a.pset(x, y, stone(x, y, 0, GREY, DGREY, BLACK) if x < int(wl) - 1 else GREY)
        for x in range(W - int(wr), W):
            a.pset(x, y, stone(x, y, 0, GREY, DGREY, BLACK) if x > W - int(wr) else DGREY)

    # a reef ledge on the left, with corals
    for x in range(0, 30):
        top = 132 - 10 * math.sin(x / 30 * math.pi * 0.9) + rnd.uniform(-1, 1) + max(0, x - 20) * 1.2
        for y in range(int(top), 150):
            a.pset(x, y, stone(x, y, top, BROWN, DGREY, BLACK) if y < 146 - x * 0.4 else None)
        a.pset(x, int(top), [LRED, MAGENTA, YELLOW, BROWN, LMAGENTA, BROWN][x % 6])

    def branch_coral(x, y, height, colour, tip):
        a.line(x, y, x, y - height, colour)
        for k in range(2, height, 3):
            side = 1 if k % 2 else -1
            a.line(x, y - k, x + side * 2, y - k - 2, colour)
            a.pset(x + side * 2, y - k - 3, tip)
        a.pset(x, y - height - 1, tip)

    branch_coral(4, 124, 9, RED, LRED)
    branch_coral(10, 120, 11, MAGENTA, LMAGENTA)
    branch_coral(19, 122, 8, RED, LRED)
    branch_coral(25, 128, 6, MAGENTA, LMAGENTA)
    a.ellipse(14, 123, 3.5, 2.2, BROWN)  # brain coral
    for x in range(11, 18):
        a.pset(x, 122 + (x % 2), YELLOW)
    for k in range(7):  # an anemone
        x = 27 + k - 3
        a.line(27, 131, x + math.sin(k) * 1.5, 126 - abs(k - 3) * 0.5, LMAGENTA)
    a.ellipse(27, 132, 2.5, 1.2, MAGENTA)
    a.sprite(6, 131, ["..y..", ".yyy.", "yyyyy", ".y.y."], {"y": YELLOW})  # a starfish
    # a rock with sea fans on the right
    rock(64, 82, 112, 150)
    for k in range(5):
        a.line(72, 113, 68 + k * 2, 104 - abs(k - 2), MAGENTA)
        a.pset(68 + k * 2, 103 - abs(k - 2), LMAGENTA)
    branch_coral(77, 114, 7, RED, YELLOW)

    for kind, x, y, flip in [("tang", 8, 70, False), ("clown", 30, 96, True), ("red", 50, 84, False),
                             ("blue", 20, 110, True), ("tang", 40, 128, True), ("clown", 62, 136, False),
                             ("grey", 4, 160, False), ("red", 70, 68, True)]:
        rows_, pal = FISH[kind]
        a.sprite(x, y, rows_, pal, flip)
    for i in range(14):  # a little school
        a.sprite(44 + (i % 5) * 3 + (i // 5) % 2, 150 + (i // 5) * 3 + (i % 2), ["gg"], {"g": WHITE})
    a.sprite(30, 64, TURTLE, {"g": GREEN, "b": BROWN, "y": YELLOW, "L": LGREEN, "k": BLACK})
    a.sprite(52, 100, DIVER, {"o": WHITE, "k": BLACK, "c": LCYAN, "y": YELLOW})
    bubbles(57, 100, 56)

    # --- the kelp forest -------------------------------------------------------
    floor_kelp = 280
    for x in range(W):  # a rocky slope where the kelp holds on
        top = floor_kelp + 8 * math.sin(x * 0.09) + 4 * math.sin(x * 0.27 + 1) + rnd.uniform(-1, 1)
        if 24 < x < 60:
            continue  # a gap in the rocks: the slope drops to the wreck
        top += max(0, 8 - abs(x - 24)) * 1.5 + max(0, 8 - abs(x - 60)) * 1.5
        for y in range(int(top), floor_kelp + 26):
            a.pset(x, y, stone(x, y, top))
    for k, x0 in enumerate([3, 9, 15, 22, 27, 60, 66, 71, 77]):
        height = 100 + rnd.randrange(-20, 25)
        base = floor_kelp + 2
        phase = rnd.uniform(0, 6)
        for y in range(base, base - height, -1):
            h = base - y
            x = x0 + 2.5 * math.sin(h * 0.05 + phase) * (h / height)
            a.pset(x, y, GREEN)
            if h % 5 == 0 and h > 6:
                side = 1 if (h // 5) % 2 else -1
                colour = LGREEN if h > 20 else GREEN
                a.pset(x + side, y, colour)
                a.pset(x + side * 2, y + 1, colour)
                a.pset(x + side, y - 1, BROWN if h % 15 == 0 else colour)
        a.pset(x0 + 2.5 * math.sin(height * 0.05 + phase), base - height, LGREEN)
    for kind, x, y, flip in [("tang", 34, 200, False), ("blue", 45, 228, True), ("grey", 36, 250, False)]:
        rows_, pal = FISH[kind]
        a.sprite(x, y, rows_, pal, flip)
    a.sprite(40, 176, SHARK, {"d": DGREY, "g": GREY, "k": BLACK, "w": WHITE})

    # --- the wreck ---------------------------------------------------------------
    wy = 332  # keel line
    for x in range(10, 64):
        u = (x - 10) / 54.0
        deck = wy - 20 + u * 6  # the ship lists, bow up
        keel = wy + (u - 0.5) ** 2 * 12
        for y in range(int(deck), int(keel)):
            plank = (y - int(deck)) % 3 == 0
            a.pset(x, y, BLACK if plank else (BROWN if (x // 7 + y // 3) % 5 else DGREY))
        a.pset(x, int(deck), GREY if x % 4 else BROWN)
        a.pset(x, int(deck) - 1, BROWN if x % 6 == 0 else None)
    for x in range(20, 60, 8):  # portholes
        u = (x - 10) / 54.0
        y = int(wy - 12 + u * 6)
        a.rect(x, y, x + 3, y + 2, DGREY)
        a.pset(x + 1, y, BLACK)
        a.pset(x + 1, y + 1, BLACK)
    a.pset(37, int(wy - 12 + 27 / 54 * 6), YELLOW)  # an eel's eye at a porthole
    a.pset(38, int(wy - 12 + 27 / 54 * 6) + 1, GREEN)
    a.rect(30, wy - 8, 36, wy - 2, BLACK)  # a hole in the hull
    a.line(30, wy - 8, 35, wy - 3, DGREY)
    a.line(24, wy - 20, 34, wy - 58, BROWN)  # the broken mast, leaning
    a.line(25, wy - 20, 35, wy - 58, BROWN)
    a.line(29, wy - 40, 43, wy - 36, BROWN)  # its yard
    for k in range(7):  # a torn sail
        a.line(30 + k, wy - 38 + k * 0.3, 31 + k, wy - 30 + k, GREY if k % 2 else DGREY)
    a.sprite(60, wy - 26, ["..w..", ".w.w.", "w...w", ".w.w.", "..w.."], {"w": DGREY})  # the wheel
    a.line(62, wy - 22, 62, wy - 18, DGREY)
    for x in range(2, W):  # sand and stones around the keel
        top = wy + 2 + 3 * math.sin(x * 0.2) + (6 if x < 8 or x > 70 else 0)
        bottom = wy + 16 + 3 * math.sin(x * 0.37) + 2 * math.sin(x * 0.13) - max(0, 12 - x) * 0.8
        for y in range(int(top), int(bottom)):
            a.pset(x, y, sand(x, y) if y < wy + 11 else stone(x, y, wy + 11))
    a.sprite(64, wy - 2, ["..sss..", ".ssrss.", "sssssss"], {"s": DGREY, "r": GREY})
    a.sprite(6, wy - 6, ["....kk...", "..kkkkk..", "kkkk.kkkk", "k..k.k..k"],
             {"k": LRED})  # an octopus on the sand
    a.sprite(68, wy - 8, ["a..", "aa.", "aaa", "a.a", "..a"], {"a": DGREY})
    bubbles(33, wy - 8, wy - 60)

    # --- the deep: fading to black, creatures that glow ------------------------
    for _ in range(160):
        cy = rnd.randrange(175, 232)
        cx = rnd.randrange(W)
        g = a.glyph[cy][cx]
        if g is not None and g[0] == 0x20:
            colour = rnd.choice([LCYAN, LBLUE, LBLUE, CYAN, LGREEN, BLUE, LMAGENTA])
            a.put(cx, cy, rnd.choice([0xFA, 0xFA, 0xF9, 0x2E]), colour, g[2], blink=rnd.random() < 0.12)
    a.sprite(12, 380, JELLY, {"m": MAGENTA, "M": LMAGENTA, "W": WHITE})
    a.sprite(24, 396, JELLY, {"m": MAGENTA, "M": LMAGENTA, "W": WHITE})
    a.sprite(66, 372, JELLY, {"m": BLUE, "M": LCYAN, "W": WHITE})
    a.sprite(52, 420, ANGLER, {"y": YELLOW, "d": DGREY, "k": BLACK, "Y": YELLOW, "w": WHITE})
    a.put(58, 210, 0x0F, YELLOW, BLACK, blink=True)  # the angler's lure
    for cx, cy in [(57, 209), (59, 209), (57, 211), (59, 211)]:
        a.put(cx, cy, LIGHT, BROWN, BLACK)
    # a glowing squid
    squid = [
        "...cc...",
        "..cCCc..",
        ".cCCCCc.",
        ".cCwCwc.",
        ".cCCCCc.",
        "..cCCc..",
        ".c.cc.c.",
        "c..cc..c",
        "c.c..c.c",
        ".c.c.c..",
        "c..c..c.",
    ]
    a.sprite(36, 368, squid, {"c": CYAN, "C": LCYAN, "w": BLACK})

    # --- the sea floor and the treasure ----------------------------------------
    floor = 470
    for x in range(W):
        top = floor + 2 * math.sin(x * 0.23) + 1.5 * math.sin(x * 0.07 + 1)
        for y in range(int(top), rows * 2):
            a.pset(x, y, BLACK)
        for cy in range(int(top + 1) // 2 + 1, 256):
            d = math.hypot((x - 40) / 2.6, (cy - 240) * 1.4)
            level = max(1.2 + grain(x, cy) * 0.8, 3.4 - d * 0.2 + bayer(x, cy) * 0.6 - 0.3)
            if grain(x, cy, 7) < 0.12:
                level -= 1
            a.shade(x, cy, level, BROWN, BLACK)
        a.pset(x, int(top), BROWN if abs(x - 40) < 26 else DGREY)
    for gx in range(W):  # the chest's glow in the water above the sand
        for gy in range(226, 240):
            d = math.hypot((gx - 40) / 2.4, (gy - 236) * 1.3)
            g = a.glyph[gy][gx]
            if d < 6 and g is not None and g[0] == 0x20 and g[2] == BLACK and bayer(gx, gy) < 0.8 - d * 0.1:
                a.put(gx, gy, LIGHT, BROWN if d > 3.5 else YELLOW, BLACK)
    a.sprite(27, 468, CHEST, {"k": BLACK, "b": BROWN, "y": YELLOW, "Y": YELLOW, "w": WHITE, "G": LGREEN,
                             "R": LRED})
    for k in range(9):  # coins spilled on the sand
        a.pset(22 + k * 4 + rnd.randrange(2), 483 + rnd.randrange(3), YELLOW)
    a.put(40, 234, 0x0F, WHITE, BROWN, blink=True)  # a glint
    a.sprite(60, 476, CRAB, {"r": LRED, "k": BLACK})
    a.sprite(6, 474, ["..GG..", ".GkkG.", "GGGGGG", ".G..G."], {"G": GREEN, "k": BLACK})
    for x0 in (3, 13, 70, 76):  # weed on the floor
        for y in range(floor - 12, floor + 1):
            a.pset(x0 + (1 if (y // 3) % 2 else 0), y, GREEN if y % 2 else LGREEN)

    # depth marks down the left edge
    for cy in range(50, 250, 25):
        metres = (cy - 25) * 2
        mark = "%3dm" % metres
        for i, ch in enumerate(mark):
            g = a.glyph[cy][i] if a.glyph[cy][i] is not None else None
            bg = a.cell_colour(i, cy)
            a.put(i, cy, ord(ch), GREY if bg != GREY else BLACK, bg)
        a.put(4, cy, 0xC4, DGREY, a.cell_colour(4, cy))

    a.centred(251, " \xfe the floor, 450 m \xfe ", YELLOW, BLACK)
    a.centred(253, "descent \xfa textmode-art team \xfa viewer samples", DGREY, BLACK)

    # --- below the last row the viewer shows: bedrock ---------------------------
    for cy in range(255, rows - 1):
        for cx in range(W):
            n = math.sin(cx * 0.3 + cy * 0.8) + math.sin(cx * 0.11 - cy * 0.4)
            a.shade(cx, cy, 1.5 + n, DGREY, BLACK)
    a.centred(270, " rows 256 to 300: deeper than a text screen goes ", GREY, BLACK)
    for cx in range(W):
        a.put(cx, rows - 1, 0x20, GREY, BLACK)
    a.text(2, rows - 1, "end of file", DGREY, BLACK)
    return a


if __name__ == "__main__":
    for name, art, title in [
        ("DUSK.ANS", dusk(), "Harbour at Dusk"),
        ("LOGO.ANS", logo(), "Viewer"),
        ("DESCENT.ANS", descent(), "Descent, 300 Rows Deep"),
    ]:
        size = save(name, art, title)
        print("%-12s %3d rows %6d bytes" % (name, art.rows, size))
