#!/usr/bin/env python3
"""Remakes the sounds of the resource file with Python's wave module."""
import math
import os
import struct
import wave

os.chdir(os.path.dirname(os.path.abspath(__file__)))

# A short click: 40 ms of a 1200 Hz tone that dies away, 16-bit mono at
# 22050 frames per second.
RATE = 22050
frames = bytearray()
for n in range(RATE * 40 // 1000):
    t = n / RATE
    sample = 0.5 * math.exp(-t * 120.0) * math.sin(2 * math.pi * 1200.0 * t)
    frames += struct.pack('<h', int(round(sample * 32767)))
with wave.open('click.wav', 'wb') as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(RATE)
    out.writeframes(bytes(frames))

# The interface sounds 0 to 6 (resources 90000 to 90006): soft chimes of
# 80 ms, each a little higher than the one before, so that none is taken
# for another.
PITCHES = [660.0, 740.0, 880.0, 990.0, 1100.0, 1320.0, 1480.0]
for number, pitch in enumerate(PITCHES):
    frames = bytearray()
    for n in range(RATE * 80 // 1000):
        t = n / RATE
        attack = min(1.0, t / 0.004)
        sample = 0.35 * attack * math.exp(-t * 45.0) * (
            math.sin(2 * math.pi * pitch * t) + 0.3 * math.sin(4 * math.pi * pitch * t))
        frames += struct.pack('<h', int(round(sample * 32767)))
    with wave.open('interface-%d.wav' % number, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))
