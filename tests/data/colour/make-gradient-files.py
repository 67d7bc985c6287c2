#!/usr/bin/env python3
"""Writes the gradient test files of this folder from the layouts alone:

dawn.gradient   our own gradient file without its preview item, as the
             program writes it to disk: header item, version item, block.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def record(tag, payload):
    return struct.pack('<Iq', tag, len(payload)) + payload


def item(number, payload):
    return struct.pack('<iq', number, len(payload)) + payload


def utf16(text, nul):
    return (text + '\r\n' + ('\0' if nul else '')).encode('utf-16-le')


def colour_point(source, rgb, position, midpoint):
    return (record(0xFF0043A2, struct.pack('<I', source)) +
            record(0xFF0043A3, struct.pack('<3f', *rgb)) +
            record(0xFF0043A4, struct.pack('<f', position)) +
            record(0xFF0043A5, struct.pack('<f', midpoint)))


def alpha_point(opacity, position, midpoint):
    return (record(0xFF0043C2, struct.pack('<f', opacity)) +
            record(0xFF0043C3, struct.pack('<f', position)) +
            record(0xFF0043C4, struct.pack('<f', midpoint)))


def dawn_block():
    # The block is built in memory, so its name carries the 16-bit NUL.
    b = record(0xFF004384, utf16('Dawn', True))
    b += record(0xFF004385, struct.pack('<f', 0.5))
    b += record(0xFF0043A0, struct.pack('<I', 2))
    b += record(0xFF0043A1, colour_point(0, (1.0, 0.5, 0.0), 0.0, 0.5))
    b += record(0xFF0043A1, colour_point(1, (0.0, 0.0, 0.0), 1.0, 0.25))
    b += record(0xFF0043C0, struct.pack('<I', 2))
    b += record(0xFF0043C1, alpha_point(1.0, 0.0, 0.5))
    b += record(0xFF0043C1, alpha_point(0.5, 0.75, 0.5))
    return b


def main():
    data = item(100, utf16('Pigmora Gradient File', False))
    data += item(101, struct.pack('<i', 1))
    data += item(103, dawn_block())
    with open(os.path.join(HERE, 'dawn.gradient'), 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
