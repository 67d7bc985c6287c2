#!/bin/sh
# Remakes the WAV fixtures with sox: short tones of 8 and 16 bits, mono and
# stereo. sox 14.4 writes no LIST chunk, so into two of them a LIST INFO
# chunk with a comment of odd length (and its pad byte) is put between the
# format and the data, where other writers put theirs. Each file has a .raw
# twin: its samples as sox decodes them.
set -e
cd "$(dirname "$0")"
sox -n -r 8000 -b 8 -e unsigned-integer -c 1 u8-mono.wav synth 0.02 sine 440
sox -n -r 11025 -b 16 -e signed-integer -c 2 s16-stereo.wav synth 0.01 sine 300 sine 500
sox -n -r 22050 -b 16 -e signed-integer -c 1 s16-mono-list.wav synth 0.005 sine 1000
sox -n -r 8000 -b 8 -e unsigned-integer -c 2 u8-stereo-list.wav synth 0.02 sine 200 sine 700
for f in *.wav; do
    sox "$f" -t raw "${f%.wav}.raw"
done
for f in s16-mono-list.wav u8-stereo-list.wav; do
    python3 - "$f" <<'PY'
import struct, sys
path = sys.argv[1]
data = open(path, 'rb').read()
# The sox header is the plain 44 bytes: RIFF, WAVE, fmt (16), data.
assert data[36:40] == b'data'
text = b'Pigmora test tone'                      # 17 bytes: odd
icmt = b'ICMT' + struct.pack('<I', len(text)) + text + b'\0'
info = b'INFO' + icmt
chunk = b'LIST' + struct.pack('<I', len(info)) + info
if len(info) % 2:
    chunk += b'\0'
body = data[8:36] + chunk + data[36:]
open(path, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
done
