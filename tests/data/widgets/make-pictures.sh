#!/bin/sh
# Remakes the pictures of the image and mask widget tests with ImageMagick,
# as PAM files (RGB_ALPHA, 8 bits a channel), which the tests read without
# an image codec. Each is 64 × 64 on a transparent ground:
#   ring.pam  an anti-aliased red ring about (32, 32), radii 28 and 14, its
#             hole transparent;
#   disc.pam  an anti-aliased blue disc about (32, 32), radius 28 (convex);
#   half.pam  an opaque green band over columns 40 to 63, nothing left of it.
set -e
cd "$(dirname "$0")"
convert -size 64x64 xc:none -fill '#d02010' -draw 'circle 32,32 32,4' \
  \( -size 64x64 xc:none -fill black -draw 'circle 32,32 32,18' \) \
  -compose DstOut -composite -depth 8 PAM:ring.pam
convert -size 64x64 xc:none -fill '#2040e0' -draw 'circle 32,32 32,4' -depth 8 PAM:disc.pam
convert -size 64x64 xc:none -fill '#10c020' -draw 'rectangle 40,0 63,63' -depth 8 PAM:half.pam
