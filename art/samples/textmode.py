"""A small drawing kit for 80-column block-character art in the 16 VGA colours.

A picture is a grid of text cells. Each cell either holds two "pixels" (its
upper and lower half, drawn with the half blocks DFh/DCh, the full block DBh
or a blank) or a glyph of its own: a shade (B0h-B2h), a letter, a line
character. Drawing a pixel into a glyph cell first turns the glyph into two
pixels of the colour it looks most like, so sprites can be drawn over shaded
backgrounds.

Backgrounds can only be the eight dark colours (the high attribute bit is
blink), so a cell whose two halves are both bright colours cannot be shown
exactly; the lower half is then drawn in its dark counterpart.

The encoder writes the least colour codes it can: each cell is a set of
equivalent (glyph, foreground, background) choices, and the one that needs
no change of colour, or the shortest one, is taken.
"""
import struct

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
        blue, blue, shades of magenta over blue, magenta.
        """
        n = len(stops) * 4
        v = max(0.0, min(1.0, t)) * n + bayer(cx, cy) - 0.5
        i = max(0, min(n, int(round(v))))
        if i == 0:
            self.put(cx, cy, 0x20, GREY, stops[0][0])
            return
        seg, level = (i - 1) // 4, (i - 1) % 4 + 1
        bg, fg = stops[seg]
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
    with open(name, "wb") as f:
        f.write(data)
    return len(data)
