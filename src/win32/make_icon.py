#!/usr/bin/env python3
"""Writes vellumara.ico: an open book on a blue tile, at 16, 32 and 48 pixels.

    python3 src/win32/make_icon.py src/win32/vellumara.ico

Each image is a 32-bit BGRA bitmap with its AND mask, as the ICO format keeps
them; no image library needed.
"""
import struct
import sys


def pixel(x, y, size):
    """The colour (b, g, r, a) at x, y, counted from the top left."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    # rounded tile
    r = 0.18
    dx = max(r - u, 0, u - (1 - r))
    dy = max(r - v, 0, v - (1 - r))
    if dx * dx + dy * dy > r * r:
        return (0, 0, 0, 0)
    blue = (170, 90, 30, 255)
    # two pages, split by the spine
    if 0.2 <= v <= 0.8 and 0.14 <= u <= 0.86 and abs(u - 0.5) > 0.025:
        left = u < 0.5
        edge = 0.2 + 0.05 * abs(u - 0.5) * 2
        if v >= edge:
            page_u = (0.5 - u) if left else (u - 0.5)
            line = int((v - 0.3) / 0.1)
            if 0.07 < page_u < 0.3 and v > 0.3 and (v - 0.3) % 0.1 < 0.04 and line < 5:
                return (120, 100, 90, 255)
            return (250, 248, 240, 255)
    return blue


def image(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    mask_rows = []
    for y in reversed(range(size)):
        row = b''
        mask = bytearray(((size + 31) // 32) * 4)
        for x in range(size):
            b, g, r, a = pixel(x, y, size)
            row += bytes((b, g, r, a))
            if a == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        rows.append(row)
        mask_rows.append(bytes(mask))
    return header + b''.join(rows) + b''.join(mask_rows)


def main(path):
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'vellumara.ico')
