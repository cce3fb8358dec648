#!/usr/bin/env python3
"""Writes a window dump (xwd, TrueColor, 24 or 32 bits per pixel) as an RGB PNG file.

Usage: xwd_to_png.py DUMP OUT.png
"""
import struct
import sys
import zlib


def main():
    dump, out = sys.argv[1], sys.argv[2]
    data = open(dump, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit(f"unsupported dump: {bits_per_pixel} bits per pixel")
    size = bits_per_pixel // 8
    pixels = header_size + 12 * ncolors
    rows = bytearray()
    for y in range(height):
        row = pixels + y * bytes_per_line
        rows.append(0)  # no filter
        for x in range(width):
            value = int.from_bytes(data[row + size * x : row + size * (x + 1)], "little" if byte_order == 0 else "big")
            rows += bytes(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(out, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n")
        png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        png.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        png.write(chunk(b"IEND", b""))


main()
