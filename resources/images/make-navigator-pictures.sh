#!/bin/sh
# Remakes the pictures of the canvas navigator, the tool pod and the glass
# pod with ImageMagick. Metadata and time stamps are left out, so the same
# command gives the same bytes.
set -e
cd "$(dirname "$0")"
png32() {
  # name, size, then the drawing arguments
  name="$1"; size="$2"; shift 2
  convert -size "$size" xc:none "$@" -strip -define png:exclude-chunks=date,time PNG32:"$name"
}
# The tool pod's pictures (150500 to 150523), one per tool, 28 x 28, each
# tool lying from the bottom left to the top right with its working end up.
png32 tool-picture-oil.png 28x28 -fill '#8a5a2b' -draw 'polygon 3,25 5,27 15,17 13,15' \
  -fill '#c0c0c8' -draw 'polygon 13,15 15,17 19,13 17,11' \
  -fill '#e0c090' -draw 'polygon 17,11 19,13 24,6 25,3 22,4' -fill '#c02020' -draw 'polygon 22,4 25,3 24,6'
png32 tool-picture-water.png 28x28 -stroke '#2a2a2a' -strokewidth 2 -draw 'line 4,24 17,11' \
  -stroke none -fill '#c0c0c8' -draw 'polygon 16,10 18,12 20,10 18,8' \
  -fill '#3060d0' -draw 'polygon 18,8 20,10 25,3' -draw 'circle 8,8 8,11'
png32 tool-picture-knife.png 28x28 -fill '#6a4020' -draw 'polygon 3,25 5,27 12,20 10,18' \
  -stroke '#808088' -strokewidth 2 -draw 'line 11,19 15,15' -stroke none \
  -fill '#c8c8d0' -draw 'polygon 14,14 16,16 26,6 24,2'
png32 tool-picture-airbrush.png 28x28 -fill '#606068' -draw 'polygon 2,22 6,26 16,16 12,12' \
  -fill '#a0a0a8' -draw 'polygon 12,12 16,16 20,12 16,8' -fill '#404048' -draw 'rectangle 9,20 12,26' \
  -fill '#d04080' -draw 'circle 22,6 22,7' -draw 'circle 25,9 25,10' -draw 'circle 19,3 19,4' -draw 'circle 24,3 24,4'
png32 tool-picture-ink.png 28x28 -fill '#202020' -draw 'polygon 3,25 5,27 16,16 14,14' \
  -fill '#404048' -draw 'polygon 14,14 16,16 21,13 24,4 15,7' -stroke '#c8c8d0' -strokewidth 1 -draw 'line 17,11 24,4'
png32 tool-picture-pencil.png 28x28 -fill '#f0c020' -draw 'polygon 3,22 6,25 20,11 17,8' \
  -fill '#f0d8b0' -draw 'polygon 17,8 20,11 25,3' -fill '#303030' -draw 'polygon 23,6 25,3 22,5' \
  -fill '#e08090' -draw 'polygon 3,22 6,25 4,27 1,24'
png32 tool-picture-roller.png 28x28 -fill '#c03030' -draw 'polygon 10,4 24,4 24,12 10,12' \
  -stroke '#505058' -strokewidth 2 -fill none -draw 'polyline 24,8 26,8 26,15 17,15 17,19' \
  -stroke none -fill '#6a4020' -draw 'rectangle 15,19 19,27'
png32 tool-picture-pen.png 28x28 -fill '#2050c0' -draw 'polygon 3,21 7,25 20,12 16,8' \
  -fill '#e0e0e8' -draw 'polygon 16,8 20,12 22,10 18,6' -fill '#2050c0' -draw 'polygon 18,6 22,10 25,3'
png32 tool-picture-gloop.png 28x28 -fill '#30a040' -draw 'polygon 3,21 7,25 18,14 14,10' \
  -fill '#80e070' -draw 'circle 19,9 19,3' -fill '#30a040' -draw 'circle 7,7 7,9'
png32 tool-picture-stickers.png 28x28 -fill '#707078' -draw 'roundrectangle 4,10 13,26 2,2' \
  -fill '#404048' -draw 'rectangle 7,6 10,10' \
  -fill '#f0b020' -draw 'polygon 20,2 21,6 25,6 22,8 23,12 20,10 17,12 18,8 15,6 19,6' \
  -fill '#e04040' -draw 'circle 24,18 24,20' -fill '#4080e0' -draw 'circle 17,17 17,19'
png32 tool-picture-chalk.png 28x28 -fill '#f0f0e8' -stroke '#909088' -strokewidth 1 \
  -draw 'polygon 4,20 9,25 24,10 19,5' -stroke none -fill '#d0d0c8' -draw 'polygon 19,5 24,10 25,6 22,3'
png32 tool-picture-eraser.png 28x28 -fill '#e88898' -stroke '#905060' -strokewidth 1 \
  -draw 'polygon 3,18 10,25 25,10 18,3' -fill '#f0f0f0' -draw 'polygon 3,18 10,25 13,22 6,15'
png32 tool-picture-tube.png 28x28 -fill '#d0d0d8' -stroke '#808088' -strokewidth 1 \
  -draw 'polygon 3,17 11,25 21,15 13,7' -stroke none -fill '#404048' -draw 'polygon 13,7 21,15 24,12 16,4' \
  -fill '#2060d0' -draw 'polygon 6,17 11,22 17,16 12,11'
png32 tool-picture-glitter.png 28x28 -fill '#b0b0c0' -draw 'polygon 3,17 11,25 20,16 12,8' \
  -fill '#606070' -draw 'polygon 12,8 20,16 23,13 15,5' \
  -fill '#f0d040' -draw 'polygon 23,1 24,4 27,5 24,6 23,9 22,6 19,5 22,4' \
  -fill '#f080f0' -draw 'polygon 26,11 26.7,12.3 28,13 26.7,13.7 26,15 25.3,13.7 24,13 25.3,12.3'
png32 tool-picture-sampler.png 28x28 -fill '#c0c0c8' -stroke '#606068' -strokewidth 1 \
  -draw 'polygon 3,23 5,25 17,13 15,11' -stroke none -fill '#303038' -draw 'polygon 14,10 18,14 25,7 21,3' \
  -fill '#d04040' -draw 'circle 4,24 4,26'
png32 tool-picture-fill.png 28x28 -fill '#a0a0a8' -stroke '#505058' -strokewidth 1 \
  -draw 'polygon 5,10 17,10 15,25 7,25' -stroke '#505058' -fill none -draw 'arc 5,3 17,17 180,360' \
  -stroke none -fill '#2080e0' -draw 'polygon 17,10 22,12 24,20 21,21 20,14'
png32 tool-picture-cloner.png 28x28 -fill '#6a4020' -draw 'roundrectangle 10,2 18,12 3,3' \
  -fill '#404048' -draw 'rectangle 12,12 16,16' -fill '#c03030' -draw 'rectangle 5,16 23,22' \
  -fill '#303030' -draw 'rectangle 5,22 23,25'
png32 tool-picture-text.png 28x28 -fill '#303038' -draw 'polygon 4,4 24,4 24,9 22,9 21,7 16,7 16,22 19,23 19,25 9,25 9,23 12,22 12,7 7,7 6,9 4,9'
png32 tool-picture-move.png 28x28 -fill '#303038' -draw 'polygon 14,1 19,6 16,6 16,12 22,12 22,9 27,14 22,19 22,16 16,16 16,22 19,22 14,27 9,22 12,22 12,16 6,16 6,19 1,14 6,9 6,12 12,12 12,6 9,6'
png32 tool-picture-selection.png 28x28 -fill none -stroke '#303038' -strokewidth 2 \
  -draw 'stroke-dasharray 4 3 rectangle 3,5 24,22' -stroke none -fill '#303038' -draw 'polygon 18,16 26,24 22,24 24,27 22,27 20,25 18,26'
# The glass pod: a glass of water (109046), 22 x 26, and the water's shape
# (109048), the mask the tint colours, white where the water is.
png32 glass-picture.png 22x26 -fill '#f4f8fc' -stroke '#8890a0' -strokewidth 1.5 \
  -draw 'polygon 2,2 20,2 18,24 4,24' -stroke none -fill '#e4eef8' -draw 'polygon 3.5,9 18.5,9 17.2,22.8 4.8,22.8'
convert -size 22x26 xc:black -fill white -draw 'polygon 3.5,9 18.5,9 17.2,22.8 4.8,22.8' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:glass-water.png
# The navigator's background (128001): a light panel with rounded corners,
# 160 x 182, a little darker toward the bottom, with a thin grey rim.
convert -size 160x182 gradient:'#f2f2f4'-'#d8d8dc' \
  \( -size 160x182 xc:black -fill white -draw 'roundrectangle 0,0 159,181 10,10' \) \
  -alpha off -compose CopyOpacity -composite -compose Over -fill none -stroke '#9a9aa2' -strokewidth 1 \
  -draw 'roundrectangle 0.5,0.5 159.5,181.5 10,10' \
  -strip -define png:exclude-chunks=date,time PNG32:navigator-back.png
# The quarter-turn buttons (128050 to 128053), 20 x 20: a small dial whose
# hand points where the canvas's top will be (right, down, left, up).
turn_button() {
  name=$1; hand=$2
  png32 "$name" 20x20 -fill '#fafafc' -stroke '#8a8a92' -strokewidth 1 -draw 'circle 10,10 10,2' \
    -stroke '#303038' -strokewidth 2 -draw "line 10,10 $hand" -stroke none -fill '#303038' -draw 'circle 10,10 10,11.5'
}
turn_button navigator-turn-90.png '16,10'
turn_button navigator-turn-180.png '10,16'
turn_button navigator-turn-270.png '4,10'
turn_button navigator-turn-0.png '10,4'
# The zoom control (128021), 24 x 24: a magnifying glass; and the pan
# control (128023), 32 x 32: arrows in four directions on a light disc.
png32 navigator-zoom.png 24x24 -fill '#ffffffc0' -stroke '#303038' -strokewidth 2 -draw 'circle 10,10 10,3' \
  -strokewidth 3 -draw 'line 15,15 21,21'
png32 navigator-pan.png 32x32 -fill '#fafafc' -stroke '#8a8a92' -strokewidth 1 -draw 'circle 16,16 16,2' \
  -stroke none -fill '#303038' \
  -draw 'polygon 16,4 20,9 17,9 17,15 23,15 23,12 28,16 23,20 23,17 17,17 17,23 20,23 16,28 12,23 15,23 15,17 9,17 9,20 4,16 9,12 9,15 15,15 15,9 12,9'
