#!/bin/sh
# Remakes the pictures the dispatcher tests read, with ImageMagick, without
# metadata or time stamps.
set -e
cd "$(dirname "$0")"
# Red at alpha 128, then a transparent pixel that keeps a green colour.
printf '\377\000\000\200\000\377\000\000' |
  convert -size 2x1 -depth 8 rgba:- -strip -define png:exclude-chunks=date,time PNG32:half-red.png
# Colours stored weighted by alpha ("associated"): (128, 0, 0) at alpha 200
# is kept as 100, which divides back to 127.5; then red at alpha 128.
printf '\200\000\000\310\377\000\000\200' |
  convert -size 2x1 -depth 8 rgba:- -strip -define tiff:alpha=associated -compress none premultiplied.tif
# Layered PSDs for the layered import: a 60 x 50 white merged image with an
# opaque red layer (three channels) at (5, 5) and a half-transparent blue
# layer reaching past the bottom-right corner, whose transparency channel
# comes after its colour channels; then the red layer alone with its
# channels deflated (ZIP).
convert -size 60x50 xc:white \( -size 20x10 xc:red -set label "Red one" -repage +5+5 \) \
  \( -size 30x20 xc:'rgba(0,0,255,0.5)' -set label Blue -repage +40+40 \) -depth 8 -strip -compress RLE layered.psd
convert -size 60x50 xc:white \( -size 20x10 xc:red -set label Red -repage +5+5 \) -depth 8 -strip -compress Zip layered-zip.psd
# A transparent merged image as other programs write it, its colours blended
# over white (stored s = c × a / 255 + 255 − a): half-transparent red, a
# quarter of blue, a green at alpha 200, an opaque colour; then nothing, a
# half-transparent grey, white at alpha 1 and black at alpha 254. ImageMagick
# keeps the bytes it is given in the merged image and in one layer, and
# shows the merged image as these colours over white.
printf '\377\177\177\200\277\277\377\100\126\324\176\310\012\024\036\377\377\377\377\000\277\277\277\200\377\377\377\001\001\001\001\376' |
  convert -size 4x2 -depth 8 rgba:- -strip merged-over-white.psd
# Files that are not what their names say, for the opens that must fail and
# leave the painting as it was: the layered PSD cut off inside its layers'
# channels, a PNG of no bytes, and a text named as a painting.
head -c 400 layered.psd > truncated.psd
: > empty.png
printf 'Shopping list: linseed oil, two brushes, a roll of canvas.\n' > not-a-painting.ptg
