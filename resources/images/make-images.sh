#!/bin/sh
# Remakes the images of the resource file with ImageMagick. Metadata and time
# stamps are left out, so the same command gives the same bytes.
set -e
cd "$(dirname "$0")"
# The application's icon: a round dab of red paint with a lighter highlight,
# on a transparent ground, 32 x 32.
convert -size 32x32 xc:none \
  -fill '#b8322a' -draw 'circle 16,16 16,3' \
  -fill '#e0665c' -draw 'circle 12,12 12,8' \
  -strip -define png:exclude-chunks=date,time PNG32:pigmora-icon.png
