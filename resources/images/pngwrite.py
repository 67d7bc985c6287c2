"""The PNG writer the picture scripts share, with the few drawing helpers
several of them need: 8 bits a sample, no interlace, every row with filter 0
and the data compressed at level 9, so that a script writes the same bytes
every time."""
import struct
import zlib


def png_bytes(width, height, rows, colour_type):
    """rows: one bytes object a row, without its filter byte; colour_type 6
    for RGBA (4 bytes a pixel), 2 for RGB (3), 0 for grey (1)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_png(name, width, height, rows, colour_type=6):
    with open(name, "wb") as f:
        f.write(png_bytes(width, height, rows, colour_type))


def write_picture(name, width, height, pixel):
    """An RGBA picture whose pixel (x, y) is the 4-tuple pixel(x, y) gives."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row.extend(pixel(x, y))
        rows.append(bytes(row))
    write_png(name, width, height, rows)


def coverage_rows(width, height, inside, sub=4):
    """Grey rows of how much of each pixel the shape inside(x, y) covers
    (pixel units, y down), 255 for all of it, from sub x sub samples."""
    rows = []
    for r in range(height):
        row = []
        for c in range(width):
            hits = 0
            for sy in range(sub):
                for sx in range(sub):
                    if inside(c + (sx + 0.5) / sub, r + (sy + 0.5) / sub):
                        hits += 1
            row.append(round(255 * hits / (sub * sub)))
        rows.append(bytes(row))
    return rows


def rounded_coverage(x, y, width, height, radius):
    """1 inside a width x height rectangle with rounded corners, fading over
    one pixel at the corners."""
    cx = radius if x < radius else width - 1 - radius if x > width - 1 - radius else x
    cy = radius if y < radius else height - 1 - radius if y > height - 1 - radius else y
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    return max(0.0, min(1.0, radius + 0.5 - d))
