#!/usr/bin/env python3
"""Writes the installer file's icon, installer.ico (run again after changing it).

Two images, 32 x 32 and 16 x 16, 16 colours (the standard VGA palette): a
pale crescent moon over a night-blue tile, with a white arrow pointing down
into a tray, that is, a saver waiting to be installed.
"""
import math
import os
import struct

# The standard 16-colour palette as (blue, green, red), in its usual order.
PALETTE = [
    (0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128),
    (128, 0, 0), (128, 0, 128), (128, 128, 0), (192, 192, 192),
    (128, 128, 128), (0, 0, 255), (0, 255, 0), (0, 255, 255),
    (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255),
]
BLACK, NAVY, GREY, BLUE, YELLOW, WHITE = 0, 4, 8, 12, 11, 15


def pixel(x, y, size):
    """Colour index of pixel (x, y), y counted from the top, or None when transparent."""
    s = size / 32.0
    u, v = (x + 0.5) / s, (y + 0.5) / s  # in 32-pixel units
    if not (1 <= u <= 31 and 1 <= v <= 31):
        return None
    edge = u < 2 or u > 30 or v < 2 or v > 30
    if edge:
        return BLACK
    moon = math.hypot(u - 12, v - 12) <= 8 and math.hypot(u - 16, v - 9) > 7
    arrow = (19 <= u <= 23 and 13 <= v <= 21) or (v >= 21 and v <= 27 and abs(u - 21) <= 27 - v)
    tray = 24 <= v <= 27 and (12 <= u <= 14 or 28 <= u <= 30) or (26 <= v <= 28 and 12 <= u <= 30)
    if moon:
        return YELLOW
    if arrow:
        return WHITE
    if tray:
        return GREY
    return NAVY if v < 16 else BLUE


def image(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for b, g, r in PALETTE)
    colours, mask = bytearray(), bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):  # bottom-up rows
        row = [pixel(x, y, size) for x in range(size)]
        for x in range(0, size, 2):
            a, b = (row[x] or 0), (row[x + 1] or 0)
            colours.append(a << 4 | b)
        bits = bytearray(mask_stride)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + palette + bytes(colours) + bytes(mask)


def write_icon(path):
    images = [image(32), image(16)]
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    for size, data in zip((32, 16), images):
        entries += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(head + entries + b''.join(images))


if __name__ == '__main__':
    write_icon(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'installer.ico'))
