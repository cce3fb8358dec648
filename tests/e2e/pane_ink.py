#!/usr/bin/env python3
"""Counts the dark pixels of a rectangle of a window dump (xwd, TrueColor, 24 or 32 bits).

Usage: pane_ink.py DUMP X Y WIDTH HEIGHT
Prints the number of pixels darker than mid-grey: text in the result pane, 0 on a blank one.
"""
import struct
import sys


def main():
    path, x0, y0, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        sys.exit(f"unsupported dump: {bits_per_pixel} bits per pixel")
    pixels = header_size + 12 * ncolors
    fmt = "<I" if byte_order == 0 else ">I"
    dark = 0
    for y in range(y0, min(y0 + h, height)):
        row = pixels + y * bytes_per_line
        for x in range(x0, min(x0 + w, width)):
            (value,) = struct.unpack_from(fmt, data, row + 4 * x)
            r, g, b = (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF
            if r + g + b < 3 * 128:
                dark += 1
    print(dark)


main()
