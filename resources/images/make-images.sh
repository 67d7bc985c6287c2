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
# The environment that metallic paint reflects (image resource 10): a grey
# room, light above and dark below, with a bright window up to the left,
# 64 x 64, 8-bit grey.
convert -size 64x64 gradient:'#d8d8d8'-'#282828' \
  -fill '#ffffff' -draw 'roundrectangle 10,6 26,20 3,3' -blur 0x2 \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:environment.png
# The clone brush's source cursor (image and widget 150600): a dark ring
# with a light ring inside it and a dot in the middle, so that it shows on
# any paint, on a transparent ground, 15 x 15.
convert -size 15x15 xc:none \
  -fill none -stroke '#202020' -strokewidth 2 -draw 'circle 7,7 7,1' \
  -stroke '#f0f0f0' -strokewidth 1 -draw 'circle 7,7 7,3' \
  -stroke none -fill '#202020' -draw 'point 7,7' \
  -strip -define png:exclude-chunks=date,time PNG32:clone-cursor.png
