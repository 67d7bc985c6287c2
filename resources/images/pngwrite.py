"""The PNG writer the picture scripts share: 8 bits a sample, no interlace,
every row with filter 0 and the data compressed at level 9, so that a
script writes the same bytes every time."""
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
