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
