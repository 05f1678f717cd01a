#!/usr/bin/env python3
"""Draws Pellora's shipped pictures: the splash hero (defaults/bootstrap-hero.bmp, 772 x 330, 24-bit)
and the application icon (defaults/app-icon.ico, 16/32/48/64 pixels, 32-bit with alpha).

Standard library only; the output is the same on every run. Usage: make-default-images.py [repo root]
"""
import math
import os
import struct
import sys

NIGHT = (0x0C, 0x16, 0x1E)
TEAL_DEEP = (0x07, 0x59, 0x53)
TEAL = (0x0D, 0x94, 0x88)
TEAL_LIGHT = (0x5E, 0xD6, 0xC8)
CORAL = (0xF4, 0x72, 0x52)
SUN = (0xFA, 0xCC, 0x5B)
MINT = (0xDC, 0xFC, 0xF7)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth_edge(distance, width=1.0):
    """Coverage of a shape edge: 1 inside (distance < 0), 0 outside, a soft step across one pixel."""
    return max(0.0, min(1.0, 0.5 - distance / width))


def hero_pixel(x, y, w, h):
    # Sky: night blue at the top into deep teal at the horizon.
    colour = mix(NIGHT, TEAL_DEEP, (y / h) ** 1.4)
    # A warm glow around the sun.
    sx, sy, sr = w * 0.70, h * 0.40, h * 0.22
    d = math.hypot(x - sx, y - sy)
    colour = mix(colour, CORAL, 0.55 * math.exp(-((d / (sr * 2.4)) ** 2)))
    # The sun: coral rim, yellow centre.
    colour = mix(colour, mix(SUN, CORAL, (d / sr) ** 2), smooth_edge(d - sr))
    # A few soft stars on the left.
    for (cx, cy, r) in ((0.08, 0.16, 1.6), (0.18, 0.08, 1.2), (0.30, 0.22, 1.4), (0.44, 0.10, 1.1), (0.55, 0.28, 1.0)):
        colour = mix(colour, MINT, 0.8 * smooth_edge(math.hypot(x - cx * w, y - cy * h) - r))
    # Three layers of hills, far to near.
    layers = (
        (0.62, 0.08, 2.1, 0.4, mix(TEAL_DEEP, TEAL, 0.45)),
        (0.74, 0.07, 3.3, 1.9, TEAL),
        (0.86, 0.06, 4.7, 3.1, mix(TEAL, TEAL_LIGHT, 0.35)),
    )
    for (base, amp, freq, phase, tone) in layers:
        top = h * (base - amp * (0.6 * math.sin(freq * x / w * math.pi + phase) + 0.4 * math.sin(2.3 * freq * x / w + phase)))
        shade = mix(tone, NIGHT, 0.25 * (y - top) / h)
        colour = mix(colour, shade, smooth_edge(top - y))
    # A coral ribbon path winding over the nearest hill.
    path_y = h * (0.93 - 0.05 * math.sin(x / w * math.pi * 3.0 + 0.7))
    colour = mix(colour, CORAL, smooth_edge(abs(y - path_y) - 2.2))
    return colour


def write_bmp(path, w, h, pixel):
    row_bytes = (w * 3 + 3) & ~3
    body = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x + 0.5, y + 0.5, w, h)
            row += bytes((round(b), round(g), round(r)))
        row += b"\0" * (row_bytes - len(row))
        body += row
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def rounded_square_distance(x, y, size, radius):
    """Signed distance to a square of `size` with rounded corners, origin top-left."""
    c = size / 2
    qx = abs(x - c) - (c - radius)
    qy = abs(y - c) - (c - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def icon_pixel(x, y, size):
    """RGBA of the icon at (x, y): a teal tile holding a 2 x 2 dashboard grid, one tile coral."""
    s = size / 64.0
    px = 1.0 / s  # one output pixel in icon units
    u, v = x / s, y / s
    d = rounded_square_distance(u - 2, v - 2, 60, 13)
    alpha = smooth_edge(d, px)
    if alpha == 0:
        return (0, 0, 0, 0)
    colour = mix(TEAL, TEAL_DEEP, v / 64)
    tiles = ((13, 13, MINT), (34, 13, CORAL), (13, 34, MINT), (34, 34, MINT))
    for (tx, ty, tone) in tiles:
        td = rounded_square_distance(u - tx, v - ty, 17, 4.5)
        colour = mix(colour, tone, smooth_edge(td, px))
    return colour + (alpha * 255,)


def icon_entry(size):
    # 4 x 4 samples per pixel.
    n = 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = icon_pixel(x + (sx + 0.5) / n, y + (sy + 0.5) / n, size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if acc[3] > 0:
                row.append((acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    pixels = bytearray()
    for row in reversed(rows):
        for (r, g, b, a) in row:
            pixels += bytes((round(b), round(g), round(r), round(a)))
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return info + pixels + mask


def write_ico(path, sizes):
    entries = [icon_entry(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, entries):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(entries))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    defaults = os.path.join(root, "defaults")
    os.makedirs(defaults, exist_ok=True)
    write_bmp(os.path.join(defaults, "bootstrap-hero.bmp"), 772, 330, hero_pixel)
    write_ico(os.path.join(defaults, "app-icon.ico"), (16, 32, 48, 64))


if __name__ == "__main__":
    main()
