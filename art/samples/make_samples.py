#!/usr/bin/env python3
"""Draws the sample art that ships with the viewer and writes it as ANSI files.

Each picture is drawn into a grid of (character, attribute) cells with block
and shade characters, then written as CP437 text with ESC[...m colour changes,
CR LF line ends (a full 80-column row wraps by itself instead), a Ctrl-Z and a
SAUCE record. Run it from this folder to regenerate the .ANS files:

    python3 make_samples.py
"""
import math
import random
import struct

W = 80
FULL, DARK, MEDIUM, LIGHT = 0xDB, 0xB2, 0xB1, 0xB0
UPPER, LOWER = 0xDF, 0xDC
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
BRIGHT = 8
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # adapter colour -> ANSI colour number


class Picture:
    def __init__(self, rows):
        self.rows = rows
        self.cells = [[(0x20, 0x07) for _ in range(W)] for _ in range(rows)]

    def put(self, x, y, ch, fg, bg=BLACK):
        if 0 <= x < W and 0 <= y < self.rows:
            self.cells[y][x] = (ch, ((bg & 7) << 4) | (fg & 15))

    def text(self, x, y, s, fg, bg=BLACK):
        for i, c in enumerate(s):
            self.put(x + i, y, ord(c), fg, bg)

    def encode(self):
        out = bytearray()
        current = None
        for row in self.cells:
            last = W
            while last > 0 and row[last - 1] == (0x20, 0x07):
                last -= 1
            for ch, attr in row[:last]:
                if attr != current:
                    fg, bg = attr & 15, (attr >> 4) & 7
                    codes = ["0"] + (["1"] if fg & 8 else []) + ["3%d" % ANSI[fg & 7], "4%d" % ANSI[bg]]
                    out += b"\x1b[" + ";".join(codes).encode() + b"m"
                    current = attr
                out.append(ch)
            if last < W:
                out += b"\x1b[0m\r\n"
                current = 0x07
        return bytes(out)


def sauce(title, author, group, rows, size):
    record = b"SAUCE00"
    record += title.encode().ljust(35)[:35]
    record += author.encode().ljust(20)[:20]
    record += group.encode().ljust(20)[:20]
    record += b"20250101"
    record += struct.pack("<IBBHHHHBB", size, 1, 1, W, rows, 0, 0, 0, 0x01)
    record += b"IBM VGA".ljust(22, b"\0")
    assert len(record) == 128
    return record


def save(name, picture, title):
    body = picture.encode()
    data = body + b"\x1a" + sauce(title, "textmode-art team", "viewer samples", picture.rows, len(body))
    with open(name, "wb") as f:
        f.write(data)


def shade(level):
    """A cell for a brightness 0..4 between a dark and a light colour."""
    return [0x20, LIGHT, MEDIUM, DARK, FULL][max(0, min(4, level))]


def dusk():
    """A harbour at dusk: banded sky, low sun, hills, still water with its reflection."""
    p = Picture(25)
    bands = [(BLUE, BLACK), (MAGENTA, BLUE), (RED, MAGENTA), (BROWN | BRIGHT, RED), (BROWN | BRIGHT, RED)]
    for y in range(14):
        band = min(len(bands) - 1, y * len(bands) // 14)
        fg, bg = bands[band]
        t = (y * len(bands) / 14.0) - band
        for x in range(W):
            level = int(t * 4 + 0.5 * math.sin(x * 0.4 + y))
            p.put(x, y, shade(level), fg, bg)
    rnd = random.Random(7)
    for _ in range(22):
        x, y = rnd.randrange(W), rnd.randrange(4)
        p.put(x, y, 0xFA if rnd.random() < 0.7 else ord("*"), GREY | BRIGHT, BLACK)
    cx, cy, r = 52, 11, 5.0
    for y in range(5, 14):
        for x in range(40, 66):
            d = math.hypot((x - cx) / 2.0, y - cy)
            if d < r:
                p.put(x, y, FULL if d < r - 1.2 else DARK, BROWN | BRIGHT, RED)
    for x in range(W):
        top = 11 + int(2.2 * math.sin(x * 0.09) + 1.3 * math.sin(x * 0.23 + 1))
        for y in range(top, 15):
            p.put(x, y, FULL if y > top else LOWER, BLACK, BLACK if y > top else p.cells[y][x][1] >> 4)
    for x in range(W):
        p.put(x, 14, UPPER, BLACK, BLUE)
    for y in range(15, 25):
        depth = y - 15
        for x in range(W):
            ripple = math.sin(x * 0.7 + y * 1.3) + math.sin(x * 0.21 - y)
            if abs(x - cx) < r * 2 - depth * 0.5 and ripple > -0.3:
                p.put(x, y, [LIGHT, MEDIUM, DARK][int(ripple + 1) % 3], BROWN | BRIGHT, BLUE)
            else:
                p.put(x, y, LIGHT if ripple > 1.2 else 0x20, CYAN, BLUE)
    hull = "\xdb" * 9
    for i, c in enumerate(" \xdc\xdb\xdc "):
        p.put(22 + i, 13, ord(c), GREY, BLACK)
    p.text(18, 14, hull, BLACK)
    for x in range(18, 27):
        p.put(x, 14, LOWER, BLACK, BLUE)
    p.put(22, 11, 0xB3, GREY)
    p.put(22, 12, 0xB3, GREY)
    p.put(23, 11, 0x10, GREY | BRIGHT)
    p.text(2, 23, " harbour at dusk ", GREY | BRIGHT, BLUE)
    return p


BIG_LETTERS = {
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "#####"],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "W": ["#   #", "#   #", "# # #", "## ##", "#   #"],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "S": [" ####", "#    ", " ### ", "    #", "#### "],
}


def logo():
    """The program's name in big shaded letters with a drop shadow over a grid."""
    p = Picture(30)
    for y in range(30):
        for x in range(W):
            p.put(x, y, 0xC5 if (x % 8 == 0 and y % 4 == 0) else (0xC4 if y % 4 == 0 else (0xB3 if x % 8 == 0 else 0x20)), BLUE, BLACK)
    word = "VIEWER"
    gradient = [(GREY | BRIGHT, CYAN), (CYAN | BRIGHT, CYAN), (CYAN, BLUE), (BLUE | BRIGHT, BLUE), (BLUE, BLACK)]
    left = (W - len(word) * 12) // 2
    for n, letter in enumerate(word):
        shape = BIG_LETTERS[letter]
        for ry, line in enumerate(shape):
            for rx, c in enumerate(line):
                if c != "#":
                    continue
                for dy in range(3):
                    for dx in range(2):
                        x, y = left + n * 12 + rx * 2 + dx, 6 + ry * 3 + dy
                        p.put(x + 1, y + 1, MEDIUM, BLACK, BLACK)  # shadow
        for ry, line in enumerate(shape):
            for rx, c in enumerate(line):
                if c != "#":
                    continue
                for dy in range(3):
                    for dx in range(2):
                        x, y = left + n * 12 + rx * 2 + dx, 6 + ry * 3 + dy
                        fg, bg = gradient[min(4, (ry * 3 + dy) // 3)]
                        p.put(x, y, [FULL, DARK, DARK, MEDIUM, DARK][(ry * 3 + dy) // 3], fg, bg)
    sub = " ANSI art, scrolled one scanline at a time "
    p.text((W - len(sub)) // 2, 24, sub, BROWN | BRIGHT, BLUE)
    for x in range(W):
        p.put(x, 27, [LIGHT, MEDIUM, DARK, FULL, DARK, MEDIUM][x % 6], [RED, MAGENTA, BLUE, CYAN, GREEN, BROWN][(x // 6) % 6], BLACK)
    return p


def descent():
    """A dive from the surface to the sea floor, 300 rows: more than the viewer's 255."""
    rows = 300
    p = Picture(rows)
    rnd = random.Random(42)
    for y in range(rows):
        depth = y / rows
        if depth < 0.3:
            fg, bg = CYAN | BRIGHT, CYAN
        elif depth < 0.6:
            fg, bg = CYAN, BLUE
        elif depth < 0.85:
            fg, bg = BLUE | BRIGHT, BLUE
        else:
            fg, bg = BLUE, BLACK
        for x in range(W):
            wave = math.sin(x * 0.3 + y * 0.11) + math.sin(x * 0.07 - y * 0.05)
            p.put(x, y, LIGHT if wave > 1.3 else 0x20, fg, bg)
    for x in range(W):
        p.put(x, 0, [UPPER, 0x7E, UPPER, 0xF7][x % 4], GREY | BRIGHT, CYAN)
        p.put(x, 1, LIGHT if x % 3 else MEDIUM, GREY | BRIGHT, CYAN)
    for y in range(2, rows - 20, 3):  # rising bubbles
        for x in (11, 37, 63):
            if rnd.random() < 0.6:
                p.put(x + int(2 * math.sin(y * 0.3)), y, ord("o") if rnd.random() < 0.5 else 0xF8, GREY | BRIGHT, p.cells[y][x][1] >> 4)
    fish_right = ["  \xdc\xdb\xdb\xdc ", "\xdb\xdb\xdb\xdb\xdb\xdb\x10", "  \xdf\xdb\xdb\xdf "]
    colours = [BROWN | BRIGHT, RED | BRIGHT, MAGENTA | BRIGHT, GREEN | BRIGHT, GREY | BRIGHT]
    for y in range(12, rows - 30, 17):
        x = rnd.randrange(4, W - 12)
        colour = colours[rnd.randrange(len(colours))]
        for dy, line in enumerate(fish_right):
            for dx, c in enumerate(line):
                if c != " ":
                    p.put(x + dx, y + dy, ord(c), colour, p.cells[y + dy][x + dx][1] >> 4)
    for y in range(25, rows, 25):  # depth marks down the left edge
        mark = " %3d m " % (y * 2)
        p.text(0, y, mark, BLACK, GREY)
        for x in range(len(mark), len(mark) + 4):
            p.put(x, y, 0xC4, GREY, p.cells[y][x][1] >> 4)
    for x in range(W):  # sand and weed on the floor
        top = rows - 6 + int(1.5 * math.sin(x * 0.15))
        for y in range(top, rows):
            p.put(x, y, [LIGHT, MEDIUM, DARK][(x + y) % 3], BROWN | BRIGHT, BROWN)
        if x % 7 == 3:
            for y in range(top - 5, top):
                p.put(x + (y % 2), y, ord("(") if y % 2 else ord(")"), GREEN | BRIGHT, BLACK)
    p.text(30, rows - 2, " the floor, 600 m ", GREY | BRIGHT, BROWN)
    p.text(28, 4, " a dive, 300 rows deep ", BLUE, GREY | BRIGHT)
    return p


if __name__ == "__main__":
    save("DUSK.ANS", dusk(), "Harbour at Dusk")
    save("VIEWER.ANS", logo(), "Viewer")
    save("DESCENT.ANS", descent(), "Descent, 300 Rows Deep")
