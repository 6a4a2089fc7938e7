#!/usr/bin/env python3
"""Draws Ostrell's run-time pictures into src/addOns/images.

Standard library only: every shape is a signed distance function, so edges
are anti-aliased without a graphics library. Run it again after changing a
drawing and commit the PNGs it writes.

    python3 scripts/draw-pictures.py [output-folder]
"""
import math
import os
import struct
import sys
import zlib

# ---- shapes: signed distance in pixels (negative inside) ---------------------------


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def arc(cx, cy, r, width, start_deg, end_deg):
    """A ring limited to the angles between start and end (counter-clockwise, y up)."""
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    ends = [(cx + r * math.cos(a), cy - r * math.sin(a)) for a in (a0, a1)]

    def d(x, y):
        a = math.atan2(-(y - cy), x - cx)
        if a < a0:
            a += 2 * math.pi
        if a0 <= a <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2

    return d


def rounded_rect(x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0), max(qy, 0))
        return outside + min(max(qx, qy), 0) - radius

    return d


def segment(ax, ay, bx, by, width):
    """A thick line with round ends."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2

    return d


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def polygon(points):
    n = len(points)

    def d(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
            if (ay > y) != (by > y) and x < ax + (y - ay) * dx / (by - ay):
                inside = not inside
        return -best if inside else best

    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


# ---- canvas ----------------------------------------------------------------------


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def fill(self, shape, color, bounds=None):
        """Paints `color` (r, g, b[, a] in 0..255) where the shape covers the pixel."""
        r, g, b = (c / 255 for c in color[:3])
        alpha = color[3] / 255 if len(color) > 3 else 1.0
        x0, y0, x1, y1 = bounds or (0, 0, self.width, self.height)
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(self.width, x1)):
                coverage = min(1.0, max(0.0, 0.5 - shape(x + 0.5, y + 0.5))) * alpha
                if coverage <= 0:
                    continue
                pr, pg, pb, pa = row[x]
                out_a = coverage + pa * (1 - coverage)
                blend = lambda src, dst: (src * coverage + dst * pa * (1 - coverage)) / out_a
                row[x] = (blend(r, pr), blend(g, pg), blend(b, pb), out_a)

    def write_png(self, path):
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes(round(max(0.0, min(1.0, c)) * 255) for c in (r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", header))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))


# ---- colours ---------------------------------------------------------------------

NAVY = (22, 48, 94)
TEAL = (0, 140, 150)
LIGHT = (235, 242, 248)
GREY = (90, 98, 110)
DARK = (45, 50, 58)
ORANGE = (235, 140, 30)
GREEN = (40, 160, 70)
RED = (205, 45, 45)
WHITE = (255, 255, 255)


# ---- drawings --------------------------------------------------------------------


def keldra_logo():
    """A navy tile with a K whose arms end in a measuring wave."""
    c = Canvas(256, 256)
    c.fill(rounded_rect(8, 8, 248, 248, 44), NAVY)
    c.fill(segment(84, 60, 84, 196, 28), WHITE)
    c.fill(polyline([(172, 60), (98, 128), (176, 196)], 28), WHITE)
    c.fill(polyline([(40, 222), (72, 208), (104, 222), (136, 208), (168, 222), (200, 208), (216, 215)], 7), TEAL)
    c.fill(circle(190, 70, 12), TEAL)
    return c


def device():
    """The data logger: a grey box with an antenna, a status light and a cable."""
    c = Canvas(256, 256)
    c.fill(segment(184, 72, 184, 20, 8), DARK)
    c.fill(circle(184, 18, 8), DARK)
    c.fill(rounded_rect(40, 70, 216, 200, 18), GREY)
    c.fill(rounded_rect(52, 82, 204, 188, 10), LIGHT)
    c.fill(rounded_rect(66, 100, 150, 130, 5), NAVY)
    c.fill(circle(178, 115, 10), GREEN)
    for i in range(4):
        c.fill(rounded_rect(66 + 22 * i, 148, 80 + 22 * i, 170, 3), DARK)
    c.fill(rounded_rect(112, 200, 144, 216, 4), DARK)
    c.fill(polyline([(128, 216), (128, 236), (70, 244), (20, 244)], 8), DARK)
    return c


def gateway():
    """The LoRaWAN gateway: a mast box with radio waves on both sides."""
    c = Canvas(256, 256)
    c.fill(segment(128, 140, 128, 72, 10), DARK)
    c.fill(circle(128, 70, 11), ORANGE)
    for r in (30, 54):
        c.fill(arc(128, 70, r, 8, -40, 40), ORANGE)
        c.fill(arc(128, 70, r, 8, 140, 220), ORANGE)
    c.fill(rounded_rect(64, 138, 192, 226, 16), GREY)
    c.fill(rounded_rect(76, 150, 180, 214, 8), LIGHT)
    for i in range(3):
        c.fill(circle(100 + 28 * i, 182, 8), GREEN if i == 0 else NAVY)
    c.fill(rounded_rect(96, 226, 160, 244, 4), DARK)
    return c


def merivane_logo():
    """The data platform: a cloud holding a rising chart."""
    c = Canvas(256, 256)
    cloud = union(circle(92, 138, 46), circle(140, 112, 60), circle(190, 146, 40),
                  rounded_rect(46, 140, 230, 196, 28))
    c.fill(cloud, TEAL)
    c.fill(polyline([(78, 176), (112, 146), (140, 160), (182, 118)], 10), WHITE)
    c.fill(polygon([(196, 104), (194, 134), (168, 110)]), WHITE)
    return c


def arrow():
    """Shown unscaled between two pictures."""
    c = Canvas(120, 40)
    c.fill(segment(8, 20, 92, 20, 8), GREY)
    c.fill(polygon([(86, 6), (114, 20), (86, 34)]), GREY)
    return c


def good():
    c = Canvas(128, 128)
    c.fill(circle(64, 64, 58), GREEN)
    c.fill(polyline([(36, 66), (56, 86), (94, 44)], 14), WHITE)
    return c


def wrong():
    c = Canvas(128, 128)
    c.fill(circle(64, 64, 58), RED)
    c.fill(segment(42, 42, 86, 86, 14), WHITE)
    c.fill(segment(86, 42, 42, 86, 14), WHITE)
    return c


PICTURES = {
    "LogoKeldra.png": keldra_logo,
    "Device.png": device,
    "Gateway.png": gateway,
    "LogoMerivane.png": merivane_logo,
    "Arrow.png": arrow,
    "Good.png": good,
    "Wrong.png": wrong,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src", "addOns", "images")
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        draw().write_png(os.path.join(out, name))
        print(os.path.join(out, name))


if __name__ == "__main__":
    main()
