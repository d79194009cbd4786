"""The interface's pictures, written as PNG files under content/pictures/: buttons, panels and
the loading screen's background and bar. Small pictures, stretched to their elements."""

import os
import struct
import zlib

from .writer import CONTENT


def write_png(name, width, height, pixel):
    """`pixel(x, y)` gives (r, g, b, a) in 0..255, rows from the top."""
    rows = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(x, y))
                    for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    data = (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    path = os.path.join(CONTENT, "pictures", name + ".png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def _rounded(width, height, radius, fill, edge, edge_width=2):
    def pixel(x, y):
        dx = max(radius - x, 0, x - (width - 1 - radius))
        dy = max(radius - y, 0, y - (height - 1 - radius))
        d = (dx * dx + dy * dy) ** 0.5
        if d > radius:
            return (0, 0, 0, 0)
        inner = d > radius - edge_width or x < edge_width or y < edge_width or \
            x >= width - edge_width or y >= height - edge_width
        return edge if inner else fill(x, y)
    return pixel


def write_pictures():
    write_png("button", 64, 32, _rounded(
        64, 32, 8, lambda x, y: (236 - y * 2, 236 - y * 2, 228 - y * 2, 255), (90, 90, 96, 255)))
    write_png("panel", 64, 64, _rounded(
        64, 64, 10, lambda x, y: (24, 30, 44, 225), (200, 170, 60, 255)))
    write_png("loading_background", 4, 64,
              lambda x, y: (14 + y // 4, 26 + y // 3, 52 + y, 255))
    write_png("loading_bar", 64, 8,
              lambda x, y: (250, 150 + x, 30, 255) if 0 < y < 7 else (180, 90, 20, 255))
