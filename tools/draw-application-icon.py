#!/usr/bin/env python3
"""Draws the application icon into resources/icons/veltrin-korvi-<size>.png.

The icon is a written sheet with a folded corner and a pencil across it, in the sixteen
colours of the toolbar pictures (tools/draw-toolbar-pictures.py). Each size is drawn on its
own pixel grid from the same shapes, so small sizes keep one-pixel black outlines instead of
being scaled down from a large picture. The PNG files are written byte by byte here (zlib from
the standard library), with a transparent background.

Run from anywhere: python3 tools/draw-application-icon.py
"""

import math
import os
import struct
import zlib

# The same sixteen colours as the toolbar pictures.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, FACE, SHADOW, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)

SIZES = (16, 24, 32, 48, 64, 128, 256)


class Canvas:
    """A square of palette indexes; None is transparent. Shapes are given in units of the
    icon's side (0..1) and tested at each pixel's centre."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[None] * size for _ in range(size)]
        # Outlines are one pixel up to 40 px and grow slowly with the size after that.
        self.stroke = max(1.0, size / 40.0)

    def polygon(self, points, fill, outline=BLACK):
        n = self.size
        pts = [(x * n, y * n) for x, y in points]
        for py in range(n):
            for px in range(n):
                cx, cy = px + 0.5, py + 0.5
                if not inside(pts, cx, cy):
                    continue
                edge = min(segment_distance(cx, cy, pts[i], pts[(i + 1) % len(pts)]) for i in range(len(pts)))
                self.pixels[py][px] = outline if outline is not None and edge < self.stroke else fill

    def band(self, x0, y0, x1, y1, half_width, fill, outline=BLACK):
        """A straight strip from (x0, y0) to (x1, y1), half_width units either side."""
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * half_width, dx / length * half_width
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], fill, outline)

    def rule(self, x0, x1, y, colour):
        """A horizontal written line, at least one pixel thick."""
        n = self.size
        row = min(n - 1, int(y * n))
        thickness = max(1, round(n / 40))
        for py in range(row, min(n, row + thickness)):
            for px in range(int(x0 * n), int(math.ceil(x1 * n))):
                self.pixels[py][px] = colour


def inside(pts, x, y):
    result = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def draw_icon(size):
    c = Canvas(size)
    # The sheet, its top right corner folded down.
    c.polygon([(0.12, 0.04), (0.62, 0.04), (0.84, 0.26), (0.84, 0.96), (0.12, 0.96)], WHITE)
    c.polygon([(0.62, 0.04), (0.62, 0.26), (0.84, 0.26)], FACE)
    # Written lines, the last one short where the writing stops.
    for y, end in ((0.34, 0.74), (0.47, 0.74), (0.60, 0.74), (0.73, 0.50)):
        c.rule(0.22, end, y, NAVY if size <= 24 else SHADOW)
    # The pencil lying across the lower right corner, writing towards the lower left.
    tip = (0.40, 0.86)
    end = (0.95, 0.31)
    ux, uy = (end[0] - tip[0]), (end[1] - tip[1])
    length = math.hypot(ux, uy)
    ux, uy = ux / length, uy / length
    half = max(0.085, 1.8 / size)  # wide enough at 16 px for a yellow middle

    def along(d):
        return (tip[0] + ux * d, tip[1] + uy * d)

    wood_end = along(0.17)
    rubber_start = along(length - 0.13)
    c.band(wood_end[0], wood_end[1], rubber_start[0], rubber_start[1], half, YELLOW)
    c.band(rubber_start[0], rubber_start[1], end[0], end[1], half, RED)
    nx, ny = -uy * half, ux * half
    c.polygon([tip, (wood_end[0] + nx, wood_end[1] + ny), (wood_end[0] - nx, wood_end[1] - ny)], FACE)
    lead = along(0.06)
    c.polygon([tip, (lead[0] + nx * 0.35, lead[1] + ny * 0.35), (lead[0] - nx * 0.35, lead[1] - ny * 0.35)],
              BLACK)
    return c


def png_bytes(c):
    raw = bytearray()
    for row in c.pixels:
        raw.append(0)  # no filter
        for index in row:
            if index is None:
                raw.extend((0, 0, 0, 0))
            else:
                raw.extend(PALETTE[index] + (255,))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", c.size, c.size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "resources", "icons")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        with open(os.path.join(out, "veltrin-korvi-%d.png" % size), "wb") as f:
            f.write(png_bytes(draw_icon(size)))


if __name__ == "__main__":
    main()
