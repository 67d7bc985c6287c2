#!/usr/bin/env python3
"""Writes one shipped size preset file.

Usage: make-size-preset.py STRINGS OUT WIDTH HEIGHT RESOLUTION UNITS PIXELVIEW
STRINGS is strings/system.txt, whose SizePresetHeader line gives the header
text; the format version 2 follows it. The file is the UTF-16LE header line
with CR LF, then five {int32 tag, int64 length, payload} records: width,
height and resolution as 32-bit reals, the units (0 pixels, 1 inches,
2 millimetres, 3 centimetres) and the pixel-view flag as 32-bit integers.
"""
import os
import struct
import sys


def header_text(strings):
    with open(strings, encoding="utf-8") as f:
        for line in f:
            if line.startswith("SizePresetHeader="):
                return line.split("=", 1)[1].rstrip("\r\n")
    sys.exit("no SizePresetHeader in " + strings)


def main():
    strings, out, width, height, dpi, units, pixel_view = sys.argv[1:8]
    data = (header_text(strings) + "2\r\n").encode("utf-16-le")
    for tag, kind, value in ((0xFF003401, "<f", float(width)), (0xFF003402, "<f", float(height)),
                             (0xFF003101, "<f", float(dpi)), (0xFF003400, "<i", int(units)),
                             (0xFF003404, "<i", int(pixel_view))):
        data += struct.pack("<Iq", tag, 4) + struct.pack(kind, value)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    temporary = out + ".part"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, out)


main()
