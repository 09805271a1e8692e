#!/usr/bin/env python3
"""Writes the engine's cursor and icon files (run again after changing them).

invisible.cur: 32 x 32 monochrome cursor whose every pixel is transparent
(AND mask all ones, XOR mask all zeros), hot spot 0, 0.
engine.ico: 32 x 32, 32-bit: a pale crescent moon on a night-blue disc.
"""
import math
import struct


def bitmap_header(width, height, bits):
    return struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)


def write_cursor(path):
    image = bitmap_header(32, 32, 1) + struct.pack('<II', 0x000000, 0xFFFFFF)
    image += b'\x00' * 128 + b'\xff' * 128
    head = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 32, 32, 0, 0, 0, 0, len(image), 22)
    open(path, 'wb').write(head + image)


def write_icon(path):
    size = 32
    pixels = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):  # bottom-up rows
        bits = 0
        row_mask = bytearray()
        for x in range(size):
            cx, cy = x + 0.5 - 16, y + 0.5 - 16
            disc = math.hypot(cx, cy) <= 15
            moon = math.hypot(cx + 2, cy) <= 10 and math.hypot(cx - 3, cy - 3) > 8
            if moon:
                pixels += bytes((190, 235, 250, 255))
            elif disc:
                pixels += bytes((90, 30, 20, 255))
            else:
                pixels += bytes((0, 0, 0, 0))
            bits = (bits << 1) | (0 if disc else 1)
            if x % 8 == 7:
                row_mask.append(bits)
                bits = 0
        mask += row_mask
    image = bitmap_header(size, size, 32) + bytes(pixels) + bytes(mask)
    head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22)
    open(path, 'wb').write(head + image)


if __name__ == '__main__':
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    write_cursor(os.path.join(here, 'invisible.cur'))
    write_icon(os.path.join(here, 'engine.ico'))
