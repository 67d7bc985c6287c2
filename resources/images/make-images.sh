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
# The glitter tube's five flake shapes (images 50100 to 50104, listed by
# 50105): a square, a disc, a shaded bead, a lumpy blob and the four mixed,
# silver on a transparent ground, 16 x 16.
convert -size 16x16 xc:none -fill '#c0c0c8' -draw 'rectangle 4,4 11,11' \
  -strip -define png:exclude-chunks=date,time PNG32:flake-square.png
convert -size 16x16 xc:none -fill '#c0c0c8' -draw 'circle 8,8 8,3' \
  -strip -define png:exclude-chunks=date,time PNG32:flake-round.png
convert -size 16x16 xc:none -fill '#808088' -draw 'circle 8,8 8,3' \
  -fill '#f0f0f8' -draw 'circle 7,7 7,5' \
  -strip -define png:exclude-chunks=date,time PNG32:flake-bead.png
convert -size 16x16 xc:none -fill '#c0c0c8' -draw 'circle 7,8 7,4' -draw 'circle 10,7 10,4' \
  -draw 'circle 9,10 9,7' -strip -define png:exclude-chunks=date,time PNG32:flake-blob.png
convert -size 16x16 xc:none -fill '#c0c0c8' -draw 'rectangle 1,1 6,6' -draw 'circle 12,4 12,1' \
  -draw 'circle 4,12 4,9' -draw 'circle 11,12 11,9' -draw 'circle 13,11 13,9' \
  -strip -define png:exclude-chunks=date,time PNG32:flake-mixed.png
