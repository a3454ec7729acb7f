#!/usr/bin/env python3
"""Draws the toolbar pictures into resources/toolbar/.

Open, Cut, Copy and Paste get a raised ("_up") and a sunken ("_dn") look as 16-colour
(4 bits per pixel) BMP files, written byte by byte here. Save is one 28 x 28 JPEG used for
both of its states; its pixels are drawn here and handed to cjpeg (Debian package
libjpeg-turbo-progs) as a PPM.

Run from anywhere: python3 tools/draw-toolbar-pictures.py
"""

import os
import struct
import subprocess
import sys

# The sixteen colours every BMP carries, in the usual order of the 16-colour displays.
PALETTE = [
    (0, 0, 0),        # 0 black
    (128, 0, 0),      # 1 maroon
    (0, 128, 0),      # 2 green
    (128, 128, 0),    # 3 olive
    (0, 0, 128),      # 4 navy
    (128, 0, 128),    # 5 purple
    (0, 128, 128),    # 6 teal
    (192, 192, 192),  # 7 silver (button face)
    (128, 128, 128),  # 8 grey (shadow)
    (255, 0, 0),      # 9 red
    (0, 255, 0),      # 10 lime
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 0, 255),    # 13 fuchsia
    (0, 255, 255),    # 14 aqua
    (255, 255, 255),  # 15 white
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, FACE, SHADOW, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)


class Canvas:
    def __init__(self, width, height, fill=FACE):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]
        self.dx = 0
        self.dy = 0

    def set(self, x, y, colour):
        x += self.dx
        y += self.dy
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill_rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame_rect(self, x0, y0, x1, y1, colour):
        self.hline(x0, x1, y0, colour)
        self.hline(x0, x1, y1, colour)
        self.vline(x0, y0, y1, colour)
        self.vline(x1, y0, y1, colour)

    def hline(self, x0, x1, y, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y, colour)

    def vline(self, x, y0, y1, colour):
        for y in range(y0, y1 + 1):
            self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def ring(self, cx, cy, r, colour):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if r - 0.6 <= d <= r + 0.5:
                    self.set(x, y, colour)


def bevel(canvas, sunken):
    """The button's edge: light above and left when raised, the other way round when pressed."""
    w, h = canvas.width - 1, canvas.height - 1
    light, dark = (SHADOW, WHITE) if sunken else (WHITE, SHADOW)
    outer_dark = WHITE if sunken else BLACK
    outer_light = BLACK if sunken else FACE
    canvas.hline(0, w, 0, outer_light)
    canvas.vline(0, 0, h, outer_light)
    canvas.hline(0, w, h, outer_dark)
    canvas.vline(w, 0, h, outer_dark)
    canvas.hline(1, w - 1, 1, light)
    canvas.vline(1, 1, h - 1, light)
    canvas.hline(1, w - 1, h - 1, dark)
    canvas.vline(w - 1, 1, h - 1, dark)


def draw_cut(c):
    # Two blades crossing above two round handles.
    c.line(9, 3, 13, 12, NAVY)
    c.line(10, 3, 14, 12, BLACK)
    c.line(15, 3, 11, 12, NAVY)
    c.line(14, 3, 10, 12, BLACK)
    c.set(12, 10, FACE)
    c.ring(8, 15, 3, RED)
    c.ring(16, 15, 3, RED)
    c.line(10, 12, 9, 13, RED)
    c.line(14, 12, 15, 13, RED)


def sheet(c, x0, y0, x1, y1):
    c.fill_rect(x0, y0, x1, y1, WHITE)
    c.frame_rect(x0, y0, x1, y1, BLACK)
    for y in range(y0 + 3, y1 - 1, 2):
        c.hline(x0 + 2, x1 - 2, y, SHADOW)


def draw_copy(c):
    # Two written sheets, the copy overlapping the original.
    sheet(c, 5, 3, 13, 14)
    sheet(c, 10, 7, 18, 18)
    c.fill_rect(16, 7, 18, 8, FACE)
    c.line(16, 7, 18, 9, BLACK)


def draw_paste(c):
    # A clipboard with its clip and a sheet laid on it.
    c.fill_rect(5, 4, 16, 18, OLIVE)
    c.frame_rect(5, 4, 16, 18, BLACK)
    c.fill_rect(8, 2, 13, 5, SHADOW)
    c.frame_rect(8, 2, 13, 5, BLACK)
    c.hline(10, 11, 3, WHITE)
    sheet(c, 11, 9, 19, 19)


def draw_open(c):
    # A folder whose front flap opens upwards to the right.
    c.fill_rect(3, 7, 16, 17, YELLOW)
    c.frame_rect(3, 7, 16, 17, BLACK)
    c.fill_rect(3, 5, 8, 7, YELLOW)
    c.frame_rect(3, 5, 8, 7, BLACK)
    for y in range(11, 18):
        x0 = 5 + (17 - y) // 2
        c.hline(x0, x0 + 12, y, OLIVE)
    c.line(8, 10, 20, 10, BLACK)
    c.line(8, 10, 4, 17, BLACK)
    c.line(20, 10, 16, 17, BLACK)
    c.hline(4, 16, 17, BLACK)
    # An arrow that says "open".
    c.line(16, 3, 20, 3, NAVY)
    c.line(20, 3, 20, 7, NAVY)
    c.line(19, 6, 21, 6, NAVY)


def draw_save(c):
    # A floppy disk filling the square: dark body, label, metal shutter.
    c.fill_rect(2, 2, 25, 25, NAVY)
    c.frame_rect(2, 2, 25, 25, BLACK)
    c.fill_rect(6, 3, 21, 12, WHITE)
    for y in range(5, 12, 2):
        c.hline(8, 19, y, SHADOW)
    c.fill_rect(8, 17, 19, 25, FACE)
    c.frame_rect(8, 17, 19, 25, BLACK)
    c.fill_rect(15, 19, 17, 23, NAVY)
    c.set(25, 2, FACE)
    c.set(24, 3, BLACK)
    c.set(25, 3, BLACK)
    c.set(24, 2, BLACK)


def button(width, height, draw, sunken):
    c = Canvas(width, height)
    bevel(c, sunken)
    if sunken:
        c.dx, c.dy = 1, 1  # the picture moves down and right as the button goes in
    draw(c)
    return c


def bmp_bytes(c):
    """A Windows BMP with a 16-entry colour table, 4 bits per pixel, rows stored bottom-up."""
    row_bytes = ((c.width * 4 + 31) // 32) * 4
    rows = []
    for y in range(c.height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(c.width):
            index = c.pixels[y][x]
            if x % 2 == 0:
                row[x // 2] |= index << 4
            else:
                row[x // 2] |= index
        rows.append(bytes(row))
    pixels = b"".join(rows)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + table + pixels


def ppm_bytes(c):
    data = bytearray()
    for row in c.pixels:
        for index in row:
            data.extend(PALETTE[index])
    return b"P6\n%d %d\n255\n" % (c.width, c.height) + bytes(data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "resources", "toolbar")
    os.makedirs(out, exist_ok=True)
    pictures = [("cut", 25, 22, draw_cut), ("copy", 25, 22, draw_copy), ("paste", 25, 22, draw_paste),
                ("open", 24, 22, draw_open)]
    for name, width, height, draw in pictures:
        for suffix, sunken in (("up", False), ("dn", True)):
            with open(os.path.join(out, "%s_%s.bmp" % (name, suffix)), "wb") as f:
                f.write(bmp_bytes(button(width, height, draw, sunken)))
    save = Canvas(28, 28)
    draw_save(save)
    try:
        jpeg = subprocess.run(["cjpeg", "-quality", "95", "-baseline"], input=ppm_bytes(save),
                              stdout=subprocess.PIPE, check=True).stdout
    except FileNotFoundError:
        sys.exit("cjpeg is missing: apt-get install libjpeg-turbo-progs")
    with open(os.path.join(out, "save.jpg"), "wb") as f:
        f.write(jpeg)


if __name__ == "__main__":
    main()
