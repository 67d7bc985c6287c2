#!/usr/bin/env python3
"""Writes the resource package and receipt test files of this folder, byte
by byte from the record layout {int32 tag, int64 length, payload}:

lower-header.pigpack     the version-4 header in lower case with two
                         leading spaces and CR LF, first; a version-2 package
                         with a name, a preview, one sticker group of two
                         files and an id
ninth-header.pigpack     the same header as the ninth record
version-first.pigpack    the version record (3) before the header
no-id.pigpack            a sound group but no id record
zero-id.pigpack          a group and an id of 16 zero bytes
id-15.pigpack, id-17.pigpack   id records of 15 and 17 bytes
long-preview.pigpack     an id, then a preview claiming more than is left
long-group.pigpack       an id, then a group claiming more than is left
v1-chalk.pigpack         version 1, tool-preset group of old command
                         0xB2DFA072 (the chalk), then a sticker group
v1-oil.pigpack           version 1, tool-preset group of old 0xB2DFA069
v2-oil.pigpack           version 2, tool-preset group of tool 4900
empty-last.pigpack       an id, then a zero-length id record at the end
negative-top.pigpack     a record of length -1 after the header
negative-group.pigpack   a group holding a record of length -1
negative-file.pigpack    a file block holding a record of length -1
long-file.pigpack        a group whose file record claims past the group
escape-dotdot.pigpack, escape-slash.pigpack, escape-dot.pigpack,
escape-backslash.pigpack   groups named "..", "a/b", "." and "..\\x"
id-only.receipt          a receipt of nothing but the id record
id-second.receipt        a receipt whose name comes before the id
headings.receipt         an id and heading lines only
bad-preview.receipt      name, author, comment, then a preview that is no
                         picture, then lines
full.receipt             id, name, author, comment, two headings, files
nameless.receipt         id, author, comment, no name
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ID = bytes(range(1, 17))


def record(tag, payload):
    return struct.pack('<iq', tag, len(payload)) + payload


def record_claiming(tag, length, payload):
    return struct.pack('<iq', tag, length) + payload


def text(value):
    return (value + '\r\n').encode('utf-16-le')


def int32(value):
    return struct.pack('<i', value)


def uint32(value):
    return struct.pack('<I', value)


def raw_image(width, height, argb):
    """The tests' own picture format: "RAWI", width, height, bits, rows."""
    return b'RAWI' + struct.pack('<iii', width, height, 32) + b''.join(struct.pack('<I', p) for p in argb)


def file_block(path, data):
    return record(0, text(path)) + record(1, data)


def group(kind, name, tool, files):
    return (record(0, int32(kind)) + record(1, text(name)) + record(2, tool) +
            b''.join(record(3, file_block(p, d)) for p, d in files))


HEADER = record(0, text('  pigmora 4 resource package file'))
STICKERS = group(1, 'Garden', int32(-1), [('/Users/maker/Stickers/Leaves.stk', b'leaf bytes'),
                                          ('/Users/maker/Stickers/Stones.stk', b'stone')])


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as out:
        out.write(data)


def main():
    preview = raw_image(2, 2, [0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0])
    write('lower-header.pigpack', HEADER + record(1, int32(2)) + record(2, text('Garden Things')) +
          record(3, text('Ann Maker')) + record(4, text('Leaves and stones')) + record(5, preview) +
          record(6, STICKERS) + record(7, PACKAGE_ID))
    write('ninth-header.pigpack', b''.join(record(9, b'x') for _ in range(8)) + HEADER +
          record(7, PACKAGE_ID))
    write('version-first.pigpack', record(1, int32(3)) + HEADER + record(7, PACKAGE_ID))
    write('no-id.pigpack', HEADER + record(1, int32(2)) + record(6, STICKERS))
    write('zero-id.pigpack', HEADER + record(6, STICKERS) + record(7, bytes(16)))
    write('id-15.pigpack', HEADER + record(6, STICKERS) + record(7, PACKAGE_ID[:15]))
    write('id-17.pigpack', HEADER + record(6, STICKERS) + record(7, PACKAGE_ID + b'\x11'))
    write('long-preview.pigpack', HEADER + record(7, PACKAGE_ID) + record_claiming(5, 1000, preview))
    write('long-group.pigpack', HEADER + record(7, PACKAGE_ID) + record_claiming(6, 1000, STICKERS))
    write('v1-chalk.pigpack', HEADER + record(1, int32(1)) +
          record(6, group(2, 'Dusty', uint32(0xB2DFA072), [('/m/Dust.toolpreset', b'd')])) +
          record(6, STICKERS) + record(7, PACKAGE_ID))
    write('v1-oil.pigpack', HEADER + record(1, int32(1)) +
          record(6, group(2, 'Thick', uint32(0xB2DFA069), [('/m/Thick.toolpreset', b't')])) +
          record(7, PACKAGE_ID))
    write('v2-oil.pigpack', HEADER + record(1, int32(2)) +
          record(6, group(2, 'Thick', int32(4900), [('/m/Thick.toolpreset', b't')])) +
          record(7, PACKAGE_ID))
    write('empty-last.pigpack', HEADER + record(7, PACKAGE_ID) + record(7, b''))
    write('negative-top.pigpack', HEADER + record(7, PACKAGE_ID) + record_claiming(2, -1, text('x')))
    write('negative-group.pigpack', HEADER + record(7, PACKAGE_ID) +
          record(6, record(0, int32(1)) + record_claiming(1, -1, text('Garden'))))
    write('negative-file.pigpack', HEADER + record(7, PACKAGE_ID) +
          record(6, record(0, int32(1)) + record(1, text('Garden')) +
                 record(3, record_claiming(0, -5, text('/m/a.stk')))))
    write('long-file.pigpack', HEADER + record(7, PACKAGE_ID) +
          record(6, record(0, int32(1)) + record(1, text('Garden')) +
                 record_claiming(3, 500, file_block('/m/a.stk', b'a'))))
    for name, folder in (('dotdot', '..'), ('slash', 'a/b'), ('dot', '.'), ('backslash', '..\\x')):
        write('escape-%s.pigpack' % name, HEADER + record(7, PACKAGE_ID) +
              record(6, group(1, folder, int32(-1), [('/m/a.stk', b'a')])))

    write('id-only.receipt', record(7, PACKAGE_ID))
    write('id-second.receipt', record(2, text('Garden Things')) + record(7, PACKAGE_ID))
    write('headings.receipt', record(7, PACKAGE_ID) + record(2, text('Headings')) +
          record(0, text('>Sticker Sheets - Garden')) + record(0, text('>Paper Grains - Rough')))
    write('bad-preview.receipt', record(7, PACKAGE_ID) + record(2, text('Damaged')) +
          record(3, text('Ann Maker')) + record(4, text('')) + record(5, b'no picture at all') +
          record(0, text('>Sticker Sheets - Garden')))
    write('full.receipt', record(7, PACKAGE_ID) + record(2, text('Garden Things')) +
          record(3, text('Ann Maker')) + record(4, text('Leaves and stones')) +
          record(0, text('>Sticker Sheets - Garden')) +
          record(0, text('Leaves.stk|/home/me/Stickers/Garden/Leaves.stk')) +
          record(0, text('Stones.stk|/home/me/Stickers/Garden/Stones 2.stk')) +
          record(0, text('>Paper Grains - Rough')) + record(0, text('Bark.png')))
    write('nameless.receipt', record(7, PACKAGE_ID) + record(3, text('')) + record(4, text('')) +
          record(0, text('>Sticker Sheets - Garden')))


if __name__ == '__main__':
    main()
