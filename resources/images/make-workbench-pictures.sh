#!/bin/sh
# Remakes the workbench bar's pictures with ImageMagick: the four textures
# of the bar's groups (one per docked edge), the arrows of the edge strip,
# the page and swatch scroll buttons, the page buttons' two backgrounds, the
# auto-trace mark and the kind marks of the tool-tray entries. Metadata and
# time stamps are left out, so the same command gives the same bytes.
set -e
cd "$(dirname "$0")"
png32() {
  name="$1"; size="$2"; shift 2
  convert -size "$size" "$@" -strip -define png:exclude-chunks=date,time PNG32:"$name"
}
grey() {
  name="$1"; size="$2"; shift 2
  convert -size "$size" xc:black "$@" -strip -define png:exclude-chunks=date,time -type Grayscale -depth 8 -define png:color-type=0 PNG:"$name"
}
# Textures: a soft ramp across the bar, lighter towards the window's inside.
png32 workbench-texture-left.png 64x64 gradient:'#34343a-#44444c' -rotate 90
png32 workbench-texture-right.png 64x64 gradient:'#34343a-#44444c' -rotate 270
png32 workbench-texture-top.png 64x64 gradient:'#34343a-#44444c'
png32 workbench-texture-bottom.png 64x64 gradient:'#34343a-#44444c' -rotate 180
# Arrows, white on nothing: left, right, up, down.
png32 workbench-arrow-left.png 12x12 xc:none -fill '#e8e8ee' -draw 'polygon 8,1 8,11 2,6'
png32 workbench-arrow-right.png 12x12 xc:none -fill '#e8e8ee' -draw 'polygon 3,1 3,11 9,6'
png32 workbench-arrow-up.png 12x12 xc:none -fill '#e8e8ee' -draw 'polygon 1,8 11,8 6,2'
png32 workbench-arrow-down.png 12x12 xc:none -fill '#e8e8ee' -draw 'polygon 1,3 11,3 6,9'
# The page buttons' holder: across a horizontal bar, and along a vertical one.
png32 workbench-pages-horizontal.png 23x50 xc:none -fill '#2a2a30' -draw 'roundrectangle 0,0 22,49 5,5'
png32 workbench-pages-vertical.png 50x23 xc:none -fill '#2a2a30' -draw 'roundrectangle 0,0 49,22 5,5'
# Auto-trace shown on the colour button: a pencil tracing a line.
png32 workbench-trace.png 18x14 xc:none -stroke '#f0f0f0' -strokewidth 2 -draw 'line 2,11 16,11' \
  -stroke none -fill '#f0d040' -draw 'polygon 5,9 8,10 15,3 12,1'
# Entry kind marks, 8-bit: layer, tracing image, and the three reference kinds.
grey workbench-kind-layer.png 12x12 -fill white -draw 'polygon 1,4 6,1 11,4 6,7' -draw 'polygon 1,7 3,6 6,8 9,6 11,7 6,10'
grey workbench-kind-tracing.png 12x12 -fill white -draw 'rectangle 1,1 10,10' -fill black -draw 'rectangle 3,3 8,8' -fill white -draw 'line 3,8 8,3'
grey workbench-kind-image.png 12x12 -fill white -draw 'rectangle 1,2 10,9' -fill black -draw 'polygon 2,8 5,5 9,8'
grey workbench-kind-scratch.png 12x12 -fill white -draw 'rectangle 1,1 10,10' -fill black -draw 'rectangle 2,2 9,9' -fill white -draw 'line 3,7 8,4'
grey workbench-kind-region.png 12x12 -fill white -draw 'rectangle 1,1 10,10' -fill black -draw 'rectangle 3,3 8,8'
