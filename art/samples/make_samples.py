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

from textmode import (W, Art, save, bayer, dark, FULL, DARK, MEDIUM, LIGHT, UPPER, LOWER, LEFT, RIGHT,
                      BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY,
                      DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE)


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



if __name__ == "__main__":
    for name, art, title in [
        ("DUSK.ANS", dusk(), "Harbour at Dusk"),
        ("LOGO.ANS", logo(), "Viewer"),
    ]:
        size = save(name, art, title)
        print("%-12s %3d rows %6d bytes" % (name, art.rows, size))
