#!/usr/bin/env python3
"""Writes small image-editor gradient files (signature "8BGR", big-endian)
from their layouts alone, for the import tests:

editor-v3.grd        version 3: two gradients covering every colour model
                     and colour type, clamped locations and midpoints
editor-v3-empty.grd  version 3 with a gradient count of 0
editor-v5.grd        version 5: a gradient of stops in every colour class,
                     a noise gradient (dropped) whose form comes after its
                     stops and which carries the noise keys, and a gradient
                     with unknown keys inside a stop and around its lists
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u16(v):
    return struct.pack('>H', v)


def u32(v):
    return struct.pack('>I', v)


def i32(v):
    return struct.pack('>i', v)


def doub(v):
    return b'doub' + struct.pack('>d', v)


def key(code):
    assert len(code) == 4
    return u32(0) + code.encode('ascii')


def uni(text):
    return u32(len(text)) + text.encode('utf-16-be')


def obj(class_id, items, name=''):
    """An object value: 'Objc', class name, class id, count, items."""
    body = b''.join(key(k) + v for k, v in items)
    return b'Objc' + uni(name) + key(class_id) + u32(len(items)) + body


def vlls(values):
    return b'VlLs' + u32(len(values)) + b''.join(values)


def enum(type_id, value):
    return b'enum' + key(type_id) + key(value)


def long_(v):
    return b'long' + i32(v)


def untf(unit, v):
    return b'UntF' + unit.encode('ascii') + struct.pack('>d', v)


def text(t):
    return b'TEXT' + uni(t)


def colour_stop(colour, location, midpoint=50, kind=None, extra=()):
    items = [('Clr ', colour)]
    if kind:
        items.append(('Type', enum('Clry', kind)))
    items += list(extra)
    items += [('Lctn', long_(location)), ('Mdpn', long_(midpoint))]
    return obj('Clrt', items)


def alpha_stop(opacity, location, midpoint=50, unit='#Prc'):
    return obj('TrnS', [('Opct', untf(unit, opacity)), ('Lctn', long_(location)), ('Mdpn', long_(midpoint))])


def gradient(keys):
    return obj('Grdn', [('Grad', obj('Grdn', keys, 'Gradient')[0:])])


def version5():
    rgb = obj('RGBC', [('Rd  ', doub(255)), ('Grn ', doub(0)), ('Bl  ', doub(0))])
    hsb = obj('HSBC', [('H   ', untf('#Ang', 180)), ('Strt', doub(100)), ('Brgh', doub(100))])
    grey = obj('Grsc', [('Gry ', doub(100))])
    lab = obj('LbCl', [('Lmnc', doub(50)), ('A   ', doub(40)), ('B   ', doub(-30))])
    cmyk = obj('CMYC', [('Cyn ', doub(0)), ('Mgnt', doub(100)), ('Ylw ', doub(100)), ('Blck', doub(0))])
    book = obj('BkCl', [('Bk  ', text('Book')), ('Nm  ', text('Ink')), ('Rd  ', doub(0)),
                        ('Grn ', doub(255)), ('Bl  ', doub(0))])
    custom = [
        ('Nm  ', text('Custom')),
        ('GrdF', enum('GrdF', 'CstS')),
        ('Intr', doub(2048)),
        ('Clrs', vlls([colour_stop(rgb, 4096, 50, 'UsrS'),
                       colour_stop(hsb, 0, 50, 'FrgC'),
                       colour_stop(grey, 2048, 50, 'BckC'),
                       colour_stop(lab, 1024, 25, 'UsrS'),
                       colour_stop(cmyk, 3072, 100, 'UsrS'),
                       colour_stop(book, 5000, 150, 'UsrS'),
                       colour_stop(rgb, 512)])),
        ('Trns', vlls([alpha_stop(100, 0), alpha_stop(50, 4096), alpha_stop(0.25, 2048, 50, '#Pxl')])),
    ]
    noise = [
        ('Nm  ', text('Noise')),
        ('Clrs', vlls([colour_stop(rgb, 0, 50, 'UsrS')])),
        ('ShTr', b'bool' + b'\x00'),
        ('VctC', b'bool' + b'\x01'),
        ('ClrS', enum('ClrS', 'RGBC')),
        ('RndS', long_(12345)),
        ('Smth', long_(2048)),
        ('Mnm ', vlls([doub(0), doub(0), doub(0), doub(0)])),
        ('Mxm ', vlls([doub(100), doub(100), doub(100), doub(100)])),
        ('GrdF', enum('GrdF', 'ClNs')),
    ]
    nested = obj('Xtra', [('Dpth', untf('#Pxl', 3)), ('Lst ', vlls([long_(1), text('x')])),
                          ('Raw ', b'tdta' + u32(3) + b'abc'),
                          ('Flts', b'UnFl' + b'#Pxl' + u32(2) + struct.pack('>dd', 1, 2))])
    after = [
        ('Extr', b'tdta' + u32(3) + b'xyz'),
        ('Nm  ', text('After')),
        ('GrdF', enum('GrdF', 'CstS')),
        ('Clrs', vlls([colour_stop(rgb, 2048, 50, 'UsrS', [('Xtra', nested), ('Cmp ', b'comp' + bytes(8))])])),
        ('Trns', vlls([obj('TrnS', [('Nois', long_(7)), ('Opct', untf('#Prc', 100)),
                                    ('Lctn', long_(0)), ('Mdpn', long_(50))])])),
        ('Cmnt', b'obj ' + u32(1) + b'Clss' + uni('') + key('Grdn')),
    ]
    items = [gradient(custom), gradient(noise), gradient(after)]
    return (b'8BGR' + u16(5) + u32(16) + uni('') + key('null') + u32(1) +
            key('GrdL') + vlls(items))


def v3_colour_stop(location, midpoint, model, comps, kind):
    return i32(location) + i32(midpoint) + u16(model) + b''.join(u16(c) for c in comps) + u16(kind)


def v3_alpha_stop(location, midpoint, opacity):
    return i32(location) + i32(midpoint) + u16(opacity)


def v3_gradient(name, colours, alphas):
    raw = name.encode('mac_roman')
    return (bytes([len(raw)]) + raw + u16(len(colours)) + b''.join(colours) +
            u16(len(alphas)) + b''.join(alphas) + u32(0) + u16(0))


def version3():
    first = v3_gradient('Sol\u00e9', [
        v3_colour_stop(0, 50, 0, (65535, 0, 0, 0), 0),
        v3_colour_stop(4096, 50, 2, (65535, 65535, 65535, 65535), 0),
        v3_colour_stop(5000, 25, 0, (0, 0, 0, 0), 1),
        v3_colour_stop(-10, 150, 0, (0, 0, 0, 0), 2),
    ], [v3_alpha_stop(0, 50, 255), v3_alpha_stop(4096, 50, 0)])
    second = v3_gradient('Models', [
        v3_colour_stop(0, 50, 1, (0, 65535, 65535, 0), 0),
        v3_colour_stop(1024, 50, 7, (65535, 0, 0, 0), 0),
        v3_colour_stop(2048, 50, 8, (10000, 0, 0, 0), 0),
        v3_colour_stop(3072, 50, 8, (0, 0, 0, 0), 0),
        v3_colour_stop(4096, 50, 5, (0, 32768, 65535, 0), 0),
    ], [])
    return b'8BGR' + u16(3) + u16(2) + first + second


def main():
    for name, data in [('editor-v3.grd', version3()),
                       ('editor-v3-empty.grd', b'8BGR' + u16(3) + u16(0)),
                       ('editor-v5.grd', version5())]:
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
