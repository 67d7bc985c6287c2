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
# The fill tool's three fill types (images 150102 to 150104, listed by
# 150101): a bucket's flood, a band from dark to light and a woven texture,
# 16 x 16.
convert -size 16x16 xc:none -fill '#4a78c8' -draw 'rectangle 2,8 13,13' \
  -fill '#7ea4e8' -draw 'circle 8,6 8,3' \
  -strip -define png:exclude-chunks=date,time PNG32:fill-flood.png
convert -size 12x16 gradient:'#303038'-'#e8e8f0' -rotate 90 -bordercolor none -border 0x2 \
  -strip -define png:exclude-chunks=date,time PNG32:fill-gradient.png
convert -size 16x16 xc:none -fill '#a08050' -draw 'rectangle 2,2 13,13' \
  -fill '#d8b888' -draw 'rectangle 2,2 7,7' -draw 'rectangle 8,8 13,13' \
  -strip -define png:exclude-chunks=date,time PNG32:fill-texture.png
# The gradient fill's five shapes (images 150112 to 150116, listed by
# 150111): straight, round, a cone's sweep, a reflected band and a diamond,
# dark at the start point and light at the end, 16 x 16.
convert -size 16x16 gradient:'#303038'-'#e8e8f0' -rotate 270 \
  -strip -define png:exclude-chunks=date,time PNG32:shape-linear.png
convert -size 16x16 radial-gradient:'#303038'-'#e8e8f0' \
  -strip -define png:exclude-chunks=date,time PNG32:shape-radial.png
convert -size 16x16 xc:'#e8e8f0' -fill '#9090a0' -draw 'polygon 8,8 16,0 16,16' \
  -fill '#303038' -draw 'polygon 8,8 16,8 16,16' \
  -strip -define png:exclude-chunks=date,time PNG32:shape-angle.png
convert -size 16x8 gradient:'#e8e8f0'-'#303038' \( +clone -flip \) -append \
  -strip -define png:exclude-chunks=date,time PNG32:shape-reflected.png
convert -size 16x16 xc:'#e8e8f0' -fill '#9090a0' -draw 'polygon 8,2 14,8 8,14 2,8' \
  -fill '#303038' -draw 'polygon 8,5 11,8 8,11 5,8' \
  -strip -define png:exclude-chunks=date,time PNG32:shape-diamond.png
# The symmetry puck's face (image 151251): a light round puck, lit from
# above, with a grey rim and a soft shadow below it, 44 x 44.
convert -size 44x44 xc:none \
  -fill 'rgba(0,0,0,0.55)' -draw 'circle 22.5,23.5 22.5,5' -blur 0x2 \
  \( -size 44x44 gradient:'#fbfbfc'-'#c2c2ca' \
     \( -size 44x44 xc:black -fill white -draw 'circle 21.5,21.5 21.5,3.5' \) \
     -alpha off -compose CopyOpacity -composite \) \
  -compose Over -composite \
  -fill none -stroke '#868690' -strokewidth 1 -draw 'circle 21.5,21.5 21.5,3.5' \
  -strip -define png:exclude-chunks=date,time PNG32:symmetry-puck.png
# The puck's kind icons (list 151255), 8-bit masks of 30 x 30 (white is
# drawn): a turning arrow for "Rotate", and two halves facing each other
# across a dashed axis for the mirror kinds.
convert -size 30x30 xc:black -fill none -stroke white -strokewidth 2.4 \
  -draw 'arc 6,6 24,24 0,262' -stroke none -fill white \
  -draw 'polygon 21.5,6 14,1 14,11' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:symmetry-rotate.png
convert -size 30x30 xc:black -fill white \
  -draw 'polygon 12.5,7 12.5,23 4,23' -draw 'polygon 17.5,7 17.5,23 26,23' \
  -draw 'rectangle 14.5,3 15.5,6' -draw 'rectangle 14.5,10 15.5,13' \
  -draw 'rectangle 14.5,17 15.5,20' -draw 'rectangle 14.5,24 15.5,27' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:symmetry-mirror.png
# The main window's resize grip: three light diagonal strokes in the bottom
# right corner, 16 x 16.
convert -size 16x16 xc:none -stroke '#c8c8c8' -strokewidth 1 \
  -draw 'line 15,4 4,15' -draw 'line 15,8 8,15' -draw 'line 15,12 12,15' \
  -strip -define png:exclude-chunks=date,time PNG32:resize-grip.png
# The transform overlay's handles: a square corner handle and a round turning
# handle, white with a dark rim, 11 x 11.
convert -size 11x11 xc:none -fill white -stroke '#202020' -draw 'rectangle 1,1 9,9' \
  -strip -define png:exclude-chunks=date,time PNG32:overlay-handle.png
convert -size 11x11 xc:none -fill white -stroke '#202020' -draw 'circle 5,5 5,1' \
  -strip -define png:exclude-chunks=date,time PNG32:overlay-turn.png
# A stencil's pin, which marks the point it scales and turns about: a
# needle whose tip is pixel (4, 44) under a round red head, 16 x 48.
convert -size 16x48 xc:none -stroke '#303030' -strokewidth 2 -draw 'line 4,44 9,13' \
  -strokewidth 1 -fill '#d8382c' -draw 'circle 10,8 10,2' \
  -stroke none -fill '#f4a098' -draw 'circle 8,6 8,4' \
  -strip -define png:exclude-chunks=date,time PNG32:stencil-pin.png
# The refusal notice's icons, 32 x 32, white on transparent: a closed eye (the
# layer is hidden), a dashed empty frame (nothing selected), an empty layer
# sheet with a cross (nothing there, or the tool cannot paint on text), a play
# triangle (a script plays) and a padlock (the layer is locked).
convert -size 32x32 xc:none -fill none -stroke white -strokewidth 3 \
  -draw 'arc 3,6 29,26 20,160' -draw 'line 8,22 5,27' -draw 'line 16,25 16,30' -draw 'line 24,22 27,27' \
  -strip -define png:exclude-chunks=date,time PNG32:notice-hidden.png
convert -size 32x32 xc:none -fill none -stroke white -strokewidth 2 \
  -draw 'stroke-dasharray 4 3 rectangle 4,4 27,27' \
  -strip -define png:exclude-chunks=date,time PNG32:notice-unselected.png
convert -size 32x32 xc:none -fill none -stroke white -strokewidth 2 \
  -draw 'rectangle 5,3 26,28' -draw 'line 10,10 21,21' -draw 'line 21,10 10,21' \
  -strip -define png:exclude-chunks=date,time PNG32:notice-empty.png
convert -size 32x32 xc:none -fill white -draw 'polygon 8,4 28,16 8,28' \
  -strip -define png:exclude-chunks=date,time PNG32:notice-playing.png
convert -size 32x32 xc:none -fill none -stroke white -strokewidth 3 -draw 'arc 9,3 23,19 180,360' \
  -fill white -stroke none -draw 'rectangle 6,13 26,29' \
  -strip -define png:exclude-chunks=date,time PNG32:notice-locked.png
# A footprint, white on transparent, 20 x 36: a sole and five toes, toes up.
convert -size 20x36 xc:none -fill white \
  -draw 'ellipse 10,22 7,12 0,360' -draw 'circle 4,5 4,3' -draw 'circle 8,3 8,1' \
  -draw 'circle 12,3 12,1' -draw 'circle 15,5 15,3' -draw 'circle 17,8 17,6' \
  -strip -define png:exclude-chunks=date,time PNG32:footprint.png
# The footprints' five colourings, 64 x 64 each: a rainbow, a sunset, the
# sea, a meadow and greys.
convert -size 64x64 -define gradient:angle=90 gradient:'#ff0000'-'#0000ff' \
  -strip -define png:exclude-chunks=date,time PNG32:feet-rainbow.png
convert -size 64x64 gradient:'#ffd040'-'#c02060' \
  -strip -define png:exclude-chunks=date,time PNG32:feet-sunset.png
convert -size 64x64 gradient:'#40e0ff'-'#103080' \
  -strip -define png:exclude-chunks=date,time PNG32:feet-sea.png
convert -size 64x64 -define gradient:angle=90 gradient:'#c0ff40'-'#207020' \
  -strip -define png:exclude-chunks=date,time PNG32:feet-meadow.png
convert -size 64x64 gradient:'#f0f0f0'-'#404040' \
  -strip -define png:exclude-chunks=date,time PNG32:feet-greys.png
# The splash picture, 480 x 260: a dark canvas with three broad strokes of
# paint in the application's colours.
convert -size 480x260 xc:'#23232e' -fill none -strokewidth 26 \
  -stroke '#c6ff00' -draw 'path "M 40,200 C 140,60 240,240 440,90"' \
  -stroke '#b8322a' -draw 'path "M 60,80 C 160,140 300,20 420,180"' \
  -stroke '#3a7bd5' -draw 'path "M 30,140 C 200,110 280,200 460,150"' \
  -fill '#ffffff' -stroke none -draw 'roundrectangle 20,200 460,250 8,8' \
  -strip -define png:exclude-chunks=date,time PNG32:splash.png
# The clone brush's source cursor (image and widget 150600): a dark ring
# with a light ring inside it and a dot in the middle, so that it shows on
# any paint, on a transparent ground, 15 x 15.
convert -size 15x15 xc:none \
  -fill none -stroke '#202020' -strokewidth 2 -draw 'circle 7,7 7,1' \
  -stroke '#f0f0f0' -strokewidth 1 -draw 'circle 7,7 7,3' \
  -stroke none -fill '#202020' -draw 'point 7,7' \
  -strip -define png:exclude-chunks=date,time PNG32:clone-cursor.png
# The soft top highlights that controls shape their gloss with (8-bit masks
# 130040 and 130043): the gloss takes a mask from one row above its middle
# down, so the lower half is the shine, brightest at the middle and fading
# towards the bottom. 130040 is wide and even, 130043 rounder at the sides,
# for small square controls.
convert -size 256x32 gradient:black-white -size 256x32 gradient:white-black -append \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:gloss-wide.png
convert \( -size 128x64 gradient:black-white -size 128x64 gradient:white-black -append \) \
  \( -size 128x128 radial-gradient:white-black -level 0%,60% \) -compose Multiply -composite \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:gloss-round.png
# The curved cutout overlay's source (image 130049), cut in 3 × 3: clear in
# the middle, with a soft dark rim that rounds the corners of what it lies
# over, 24 × 24.
convert -size 24x24 xc:none -fill none -stroke '#00000070' -strokewidth 3 \
  -draw 'roundrectangle 1,1 22,22 7,7' -stroke '#ffffff30' -strokewidth 1 \
  -draw 'roundrectangle 3,3 20,20 5,5' \
  -strip -define png:exclude-chunks=date,time PNG32:cutout-overlay.png
# The pane platter's skins (images 130011 and 130012), cut in 3 × 3 and
# stretched over a pane: a light grey panel with rounded corners and a thin
# rim, and the workbench popup's slightly warmer variant, 48 × 48.
convert -size 48x48 xc:none -fill '#e8e8eaf2' -stroke '#8a8a90' -strokewidth 1 \
  -draw 'roundrectangle 0.5,0.5 47.5,47.5 10,10' \
  -strip -define png:exclude-chunks=date,time PNG32:pane-skin.png
convert -size 48x48 xc:none -fill '#f0ece4f4' -stroke '#908a80' -strokewidth 1 \
  -draw 'roundrectangle 0.5,0.5 47.5,47.5 10,10' \
  -strip -define png:exclude-chunks=date,time PNG32:pane-popup-skin.png
# The pane's close box: a small dark disc with a light cross, 14 × 14.
convert -size 14x14 xc:none -fill '#505058' -draw 'circle 7,7 7,1' \
  -stroke '#f0f0f0' -strokewidth 1.6 -draw 'line 4.5,4.5 9.5,9.5' -draw 'line 9.5,4.5 4.5,9.5' \
  -strip -define png:exclude-chunks=date,time PNG32:pane-close.png
# The push buttons' skins (images 130001 to 130009), each cut in three along
# its long axis, the ends copied and the middle tiled over a button of any
# length: a light rounded bar, brightest at its top (at its left when it
# stands), with a thin grey rim and a white line inside the rim where the
# light falls. Lying bars are twice as long as high, so each end holds its
# whole rounding: 24, 30, 40, 50 and 60 high, and 130006 the 40-high bar in
# a faint blue for the button a dialog offers first. 130004 stands, 30 wide
# and 60 high.
push_button_skin() {
  # name, width, height, radius, top colour, bottom colour, rim, gradient angle
  convert -size "$2x$3" -define gradient:angle="$8" gradient:"$5"-"$6" \
    \( -size "$2x$3" xc:black -fill white \
       -draw "roundrectangle 0,0 $(($2 - 1)),$(($3 - 1)) $4,$4" \) \
    -alpha off -compose CopyOpacity -composite \
    \( -size "$2x$3" xc:none -fill none -stroke "$7" -strokewidth 1 \
       -draw "roundrectangle 0.5,0.5 $(($2 - 1)).5,$(($3 - 1)).5 $4,$4" \
       -stroke '#ffffffa0' \
       -draw "roundrectangle 1.5,1.5 $(($2 - 2)).5,$(($3 - 2)).5 $(($4 - 1)),$(($4 - 1))" \) \
    -compose Over -composite \
    -strip -define png:exclude-chunks=date,time PNG32:"$1"
}
push_button_skin push-button-24.png 48 24 10 '#fcfcfd' '#d2d2d8' '#8e8e96' 180
push_button_skin push-button-30.png 60 30 12 '#fcfcfd' '#d2d2d8' '#8e8e96' 180
push_button_skin push-button-40.png 80 40 15 '#fcfcfd' '#d0d0d6' '#8a8a92' 180
push_button_skin push-button-40-first.png 80 40 15 '#f4f8ff' '#bccbe4' '#6f82a6' 180
push_button_skin push-button-50.png 100 50 18 '#fcfcfd' '#d0d0d6' '#8a8a92' 180
push_button_skin push-button-60.png 120 60 21 '#fcfcfd' '#cecfd6' '#88888f' 180
push_button_skin push-button-standing.png 30 60 12 '#fcfcfd' '#d2d2d8' '#8e8e96' 90
# The control pane's resize grip: two short grey ridges, 24 x 6, centred on
# the grip along a pane's bottom.
convert -size 24x6 xc:none -stroke '#8a8a90' -strokewidth 1 \
  -draw 'line 2,1 21,1' -draw 'line 2,4 21,4' \
  -strip -define png:exclude-chunks=date,time PNG32:control-grip.png
# The dialog buttons' icons, 8-bit masks of 16 x 16 (white is drawn): a tick
# for OK and a cross for Cancel.
convert -size 16x16 xc:black -stroke white -strokewidth 2.2 -fill none \
  -draw 'polyline 3,8.5 6.5,12 13,4' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:icon-ok.png
convert -size 16x16 xc:black -stroke white -strokewidth 2.2 \
  -draw 'line 4,4 12,12' -draw 'line 12,4 4,12' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:icon-cancel.png
# The toggles' marks (list 150305; the older toggle's indicators show them
# too), 8-bit masks of 16 x 16 (white is drawn): an empty ring while off and
# a full dot while on.
convert -size 16x16 xc:black -stroke white -strokewidth 1.6 -fill none \
  -draw 'circle 7.5,7.5 7.5,2.5' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:toggle-off.png
convert -size 16x16 xc:black -fill white -draw 'circle 7.5,7.5 7.5,2' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:toggle-on.png
# The scroll bar. Its track (image 130472, 16 x 24) is a recessed channel,
# darker at its left where the light does not reach, and its grip (130473,
# 12 x 24) a small push button standing on end; both are cut in three down
# their height, the ends copied and the middle tiled over any length. The
# arrows are a 16 x 16 push button face (130474) under a dark triangle
# pointing up or down (8-bit masks 130475 and 130476), with a ring inside
# the face's rim (8-bit mask 130477) that takes the panel colour.
convert -size 16x24 -define gradient:angle=90 gradient:'#cfcfd5'-'#e9e9ed' \
  \( -size 16x24 xc:black -fill white -draw 'roundrectangle 0,0 15,23 7,7' \) \
  -alpha off -compose CopyOpacity -composite \
  \( -size 16x24 xc:none -fill none -stroke '#a6a6ae' -strokewidth 1 \
     -draw 'roundrectangle 0.5,0.5 15.5,23.5 7,7' \) \
  -compose Over -composite \
  -strip -define png:exclude-chunks=date,time PNG32:scroll-track.png
push_button_skin scroll-grip.png 12 24 5 '#fcfcfd' '#d2d2d8' '#8e8e96' 90
push_button_skin scroll-arrow-face.png 16 16 5 '#fcfcfd' '#d2d2d8' '#8e8e96' 180
convert -size 16x16 xc:black -fill white -draw 'polygon 4,10 12,10 8,5' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:scroll-arrow-up.png
convert -size 16x16 xc:black -fill white -draw 'polygon 4,6 12,6 8,11' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:scroll-arrow-down.png
convert -size 16x16 xc:black -fill none -stroke white -strokewidth 1 \
  -draw 'roundrectangle 1.5,1.5 14.5,14.5 4,4' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:scroll-arrow-ring.png
# The text fields' backgrounds (images 130503 for fields 30 high and 130504
# for 24), cut in three across with the middle tiled: a white well with a
# grey rim, a faint shade along its top edge where the field sinks into the
# pane, twice as long as high so that each end holds its whole rounding.
text_field_skin() {
  # name, width, height, radius
  convert -size "$2x$3" xc:none -fill white -stroke '#8e8e96' -strokewidth 1 \
    -draw "roundrectangle 0.5,0.5 $(($2 - 1)).5,$(($3 - 1)).5 $4,$4" \
    -fill none -stroke '#00000020' \
    -draw "line $4,1.5 $(($2 - $4 - 1)),1.5" \
    -strip -define png:exclude-chunks=date,time PNG32:"$1"
}
text_field_skin text-field-30.png 60 30 6
text_field_skin text-field-24.png 48 24 5
# The value slider. Its track (image 150329, 24 x 8) is a thin recessed
# channel, and its highlight (150330, 24 x 8) a pale rounded bar that the
# panel colour tints; both are cut in three across, the ends copied and the
# middle tiled over the track's width.
convert -size 24x8 -define gradient:angle=180 gradient:'#b8b8c0'-'#e4e4e8' \
  \( -size 24x8 xc:black -fill white -draw 'roundrectangle 0,0 23,7 3,3' \) \
  -alpha off -compose CopyOpacity -composite \
  \( -size 24x8 xc:none -fill none -stroke '#9a9aa2' -strokewidth 1 \
     -draw 'roundrectangle 0.5,0.5 23.5,7.5 3,3' \) \
  -compose Over -composite \
  -strip -define png:exclude-chunks=date,time PNG32:slider-track.png
convert -size 24x8 -define gradient:angle=180 gradient:'#ffffff'-'#d8d8d8' \
  \( -size 24x8 xc:black -fill white -draw 'roundrectangle 1,1 22,6 3,3' \) \
  -alpha off -compose CopyOpacity -composite \
  -strip -define png:exclude-chunks=date,time PNG32:slider-highlight.png
# --- Cursors ---
# Every cursor is drawn twice: a light stroke two pixels wide under a dark
# one pixel wide, so that it reads over any paint. On a transparent ground.
# cursor_png name size draw-commands...: the picture of that square size.
cursor_png() {
  name=$1
  size=$2
  shift 2
  convert -size "${size}x${size}" xc:none -fill none \
    -stroke '#f4f4f4' -strokewidth 3 "$@" \
    -stroke '#181818' -strokewidth 1 "$@" \
    -strip -define png:exclude-chunks=date,time PNG32:"$name"
}
# The precise cross-hair (widget 34, 15 x 15, hot spot 7,7) and its
# magnified form (41, 23 x 23, hot spot 11,11): four arms round an open
# centre, so the pixel under the hot spot stays visible.
cursor_png cursor-precise.png 15 -draw 'line 7,0 7,4' -draw 'line 7,10 7,14' \
  -draw 'line 0,7 4,7' -draw 'line 10,7 14,7'
cursor_png cursor-precise-large.png 23 -draw 'line 11,0 11,7' -draw 'line 11,15 11,22' \
  -draw 'line 0,11 7,11' -draw 'line 15,11 22,11'
# The move tool (35, 17 x 17) and its magnified form (36, 25 x 25): a cross
# of four arrow heads, hot spot at the centre.
cursor_png cursor-move.png 17 -draw 'line 8,1 8,15' -draw 'line 1,8 15,8' \
  -draw 'polyline 5,4 8,1 11,4' -draw 'polyline 5,12 8,15 11,12' \
  -draw 'polyline 4,5 1,8 4,11' -draw 'polyline 12,5 15,8 12,11'
cursor_png cursor-move-large.png 25 -draw 'line 12,1 12,23' -draw 'line 1,12 23,12' \
  -draw 'polyline 7,6 12,1 17,6' -draw 'polyline 7,18 12,23 17,18' \
  -draw 'polyline 6,7 1,12 6,17' -draw 'polyline 18,7 23,12 18,17'
# The rotate tool (40, 17 x 17) and its magnified form, also the cursor of
# the right button (37, 25 x 25): an open circle with an arrow head.
cursor_png cursor-rotate.png 17 -draw 'arc 2,2 14,14 200,520' -draw 'polyline 2,3 4,7 8,5'
cursor_png cursor-rotate-large.png 25 -draw 'arc 3,3 21,21 200,520' -draw 'polyline 3,4 5,10 11,7'
# The zoom tool (42, 17 x 17) and its magnified form (38, 25 x 25): a lens
# with a handle; the hot spot is the lens's centre.
cursor_png cursor-zoom.png 17 -draw 'circle 6,6 6,1' -draw 'line 10,10 15,15' -draw 'line 4,6 8,6'
cursor_png cursor-zoom-large.png 25 -draw 'circle 9,9 9,2' -draw 'line 14,14 23,23' -draw 'line 6,9 12,9'
# The transform frame's resize arrows, 17 x 17 with the hot spot at the
# centre: up and down (30), across (31), the falling diagonal of the
# top-left and bottom-right corners (32) and the rising one of the other
# two (33). The small dot (39, centre), 17 x 17.
cursor_png cursor-resize-vertical.png 17 -draw 'line 8,1 8,15' \
  -draw 'polyline 5,4 8,1 11,4' -draw 'polyline 5,12 8,15 11,12'
cursor_png cursor-resize-horizontal.png 17 -draw 'line 1,8 15,8' \
  -draw 'polyline 4,5 1,8 4,11' -draw 'polyline 12,5 15,8 12,11'
cursor_png cursor-resize-falling.png 17 -draw 'line 3,3 13,13' \
  -draw 'polyline 3,7 3,3 7,3' -draw 'polyline 9,13 13,13 13,9'
cursor_png cursor-resize-rising.png 17 -draw 'line 13,3 3,13' \
  -draw 'polyline 9,3 13,3 13,7' -draw 'polyline 3,9 3,13 7,13'
cursor_png cursor-dot.png 17 -draw 'circle 8,8 8,6'
# The tool cursors (125010 to 125028), 24 x 24: a small ring round the hot
# spot at 3,3, where the tool touches the paper, and the tool drawn beside
# it down to the right.
tool_cursor() {
  name=$1
  shift
  cursor_png "$name" 24 -draw 'circle 3,3 3,1' "$@"
}
tool_cursor cursor-tool-oil.png -draw 'line 6,6 10,10' -draw 'polygon 9,9 12,8 13,11 11,13 8,12' \
  -draw 'line 12,12 22,22'
tool_cursor cursor-tool-oil-press.png -draw 'line 5,5 9,9' -draw 'polygon 7,10 10,7 14,10 10,14' \
  -draw 'line 12,12 22,22'
tool_cursor cursor-tool-chalk.png -draw 'rectangle 7,7 12,12' -draw 'line 12,12 20,20' \
  -draw 'line 10,14 18,22' -draw 'line 14,10 22,18'
tool_cursor cursor-tool-crayon.png -draw 'polygon 6,6 12,8 8,12' -draw 'line 10,8 21,19' \
  -draw 'line 8,10 19,21'
tool_cursor cursor-tool-pen.png -draw 'line 6,6 10,10' -draw 'roundrectangle 10,10 14,14 2,2' \
  -draw 'line 12,12 22,22'
tool_cursor cursor-tool-airbrush.png -draw 'line 6,6 9,9' -draw 'rectangle 9,9 15,13' \
  -draw 'line 15,11 22,11' -draw 'line 12,13 12,21'
tool_cursor cursor-tool-ink.png -draw 'polygon 5,5 11,8 8,11' -draw 'line 9,9 21,21' \
  -draw 'line 7,10 10,7'
tool_cursor cursor-tool-knife.png -draw 'polygon 5,5 15,9 9,15' -draw 'line 12,12 22,22'
tool_cursor cursor-tool-pencil.png -draw 'polygon 5,5 9,7 7,9' -draw 'line 8,6 20,18' \
  -draw 'line 6,8 18,20' -draw 'line 20,18 18,20'
tool_cursor cursor-tool-tube.png -draw 'line 6,6 9,9' -draw 'polygon 9,9 11,8 20,17 17,20 8,11'
tool_cursor cursor-tool-water.png -draw 'line 6,6 10,10' -draw 'circle 12,12 12,9' \
  -draw 'line 14,14 22,22'
tool_cursor cursor-tool-water-press.png -draw 'line 5,5 9,9' -draw 'ellipse 12,12 5,3 0,360' \
  -draw 'line 14,14 22,22'
tool_cursor cursor-tool-glitter.png -draw 'line 6,6 9,9' -draw 'polygon 9,9 11,8 20,17 17,20 8,11' \
  -draw 'point 5,11' -draw 'point 11,5' -draw 'point 7,14'
tool_cursor cursor-tool-eraser.png -draw 'polygon 6,9 9,6 20,17 17,20'
tool_cursor cursor-tool-gloop.png -draw 'line 6,6 9,9' -draw 'circle 11,11 11,8' \
  -draw 'line 13,13 22,22' -draw 'circle 6,14 6,12'
tool_cursor cursor-tool-stickers.png -draw 'line 6,6 9,9' -draw 'rectangle 9,9 16,16' \
  -draw 'rectangle 14,14 21,21'
tool_cursor cursor-tool-fill.png -draw 'line 6,6 9,9' -draw 'polygon 9,12 14,7 21,14 16,19'
tool_cursor cursor-tool-sampler.png -draw 'line 5,5 12,12' -draw 'roundrectangle 11,11 16,16 2,2' \
  -draw 'line 15,15 21,21'
tool_cursor cursor-tool-clone.png -draw 'line 6,6 10,10' -draw 'circle 14,14 14,10' -draw 'point 14,14'
# The system cursors of palette widgets (images 52 to 62), 17 x 17 with the
# hot spot at the centre: move (52), turn (53), arrow (54), text beam (56),
# pointing finger (60) and resize (62).
cursor_png palette-cursor-move.png 17 -draw 'line 8,1 8,15' -draw 'line 1,8 15,8' \
  -draw 'polyline 5,4 8,1 11,4' -draw 'polyline 5,12 8,15 11,12' \
  -draw 'polyline 4,5 1,8 4,11' -draw 'polyline 12,5 15,8 12,11'
cursor_png palette-cursor-turn.png 17 -draw 'arc 2,2 14,14 200,520' -draw 'polyline 2,3 4,7 8,5'
cursor_png palette-cursor-arrow.png 17 -draw 'polygon 8,8 8,16 10,14 12,16 13,15 11,13 14,13'
cursor_png palette-cursor-beam.png 17 -draw 'line 8,2 8,14' -draw 'line 5,2 11,2' -draw 'line 5,14 11,14'
cursor_png palette-cursor-finger.png 17 -draw 'line 8,3 8,9' -draw 'roundrectangle 6,9 13,15 2,2'
cursor_png palette-cursor-resize.png 17 -draw 'line 3,3 13,13' -draw 'polyline 3,7 3,3 7,3' \
  -draw 'polyline 9,13 13,13 13,9'
# The pods. Their edge pictures (109057 for pods 34 high, 109058 for pods 30
# high) are light rounded bars with a grey rim, twice as long as high so that
# each end holds its whole rounding; the pod cuts them in three across. The
# pods' icons are 8-bit masks of 18 x 18 (white is drawn): tool settings
# three sliders (109050), stickers a sheet with a peeled corner (109051),
# stencils a sheet with a round hole and a curve cut out (109052), swatches
# four small squares (109053), references a framed picture of a hill under
# the sun (109054), tool presets a stack of cards (109060).
push_button_skin pod-edge.png 68 34 12 '#fdfdfe' '#d6d6dc' '#7e7e88' 180
push_button_skin pod-edge-30.png 60 30 11 '#fdfdfe' '#d6d6dc' '#7e7e88' 180
pod_icon() {
  # name, then the drawing arguments
  name="$1"; shift
  convert -size 18x18 xc:black -fill none -stroke white -strokewidth 1.6 "$@" \
    -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
    -define png:color-type=0 PNG:"$name"
}
pod_icon pod-icon-settings.png \
  -draw 'line 2,4 16,4' -draw 'line 2,9 16,9' -draw 'line 2,14 16,14' \
  -fill white -draw 'circle 6,4 6,6' -draw 'circle 12,9 12,11' -draw 'circle 8,14 8,16'
pod_icon pod-icon-stickers.png \
  -draw 'path "M 2,2 L 16,2 L 16,11 L 11,16 L 2,16 Z"' \
  -draw 'path "M 16,11 L 11,11 L 11,16"'
pod_icon pod-icon-stencils.png \
  -draw 'rectangle 2,2 16,16' -draw 'circle 7,7 7,10' \
  -draw 'path "M 4,14 Q 9,9 14,13"'
pod_icon pod-icon-swatches.png \
  -fill white -draw 'rectangle 2,2 7,7' -draw 'rectangle 10,2 15,7' \
  -draw 'rectangle 2,10 7,15' -draw 'rectangle 10,10 15,15'
pod_icon pod-icon-references.png \
  -draw 'rectangle 1.5,2.5 16.5,15.5' \
  -draw 'path "M 3,14 L 8,8 L 12,12 L 14,10 L 16,13"' \
  -fill white -draw 'circle 12,6 12,7.5'
pod_icon pod-icon-presets.png \
  -draw 'rectangle 5,2 16,11' -draw 'path "M 3,5 L 3,14 L 13,14"' \
  -draw 'path "M 1,8 L 1,17 L 10,17"'
# The layers pod: three sheets stacked in slant, the top one filled.
pod_icon pod-icon-layers.png \
  -draw 'path "M 9,11 L 16,13.5 L 9,16 L 2,13.5 Z"' \
  -draw 'path "M 9,7 L 16,9.5 L 9,12 L 2,9.5 Z"' \
  -fill white -draw 'path "M 9,2 L 16,4.5 L 9,7 L 2,4.5 Z"'
# The tab strips' skins (images 150811 for the tab in front and 150812 for
# the tabs behind), cut in three across with the middle tiled: a tab with
# rounded upper corners, pale and rimmed in front, greyer behind.
tab_skin() {
  # name, top colour, bottom colour, rim
  convert -size 48x24 -define gradient:angle=180 gradient:"$2"-"$3" \
    \( -size 48x24 xc:black -fill white -draw 'roundrectangle 0,0 47,31 6,6' \) \
    -alpha off -compose CopyOpacity -composite \
    \( -size 48x24 xc:none -fill none -stroke "$4" -strokewidth 1 \
       -draw 'roundrectangle 0.5,0.5 47.5,31.5 6,6' \) \
    -compose Over -composite \
    -strip -define png:exclude-chunks=date,time PNG32:"$1"
}
tab_skin tab-selected.png '#ffffff' '#ececf0' '#8e8e96'
tab_skin tab-unselected.png '#dcdce2' '#c4c4cc' '#9a9aa2'
# The progress pane's bar (image 130033): a light groove, cut in three across
# and stretched over the bar, with a grey rim; the panel colour's fill is
# drawn over it up to the fraction done.
push_button_skin progress-bar.png 28 14 6 '#f4f4f6' '#dcdce0' '#8e8e96' 0
# The menu bar and the tool picker. The bar's pictures are dark glyphs on a
# transparent ground, drawn over its light buttons: the grip's dots
# (10 x 22), zoom out and in (16 x 16), undo and redo (18 x 18, a hooked
# arrow each way), the canvas mover (four arrows), hiding the window (a bar
# at the foot), the window size (two frames) and closing (a cross).
bar_glyph() {
  # name, size, then the drawing arguments
  name="$1"; size="$2"; shift 2
  convert -size "$size" xc:none -fill none -stroke '#34343c' -strokewidth 2 "$@" \
    -strip -define png:exclude-chunks=date,time PNG32:"$name"
}
bar_glyph bar-grip.png 10x22 -stroke none -fill '#6a6a74' \
  -draw 'circle 3,5 3,6.3' -draw 'circle 7,5 7,6.3' -draw 'circle 3,11 3,12.3' \
  -draw 'circle 7,11 7,12.3' -draw 'circle 3,17 3,18.3' -draw 'circle 7,17 7,18.3'
bar_glyph bar-zoom-out.png 16x16 -draw 'line 3,8 13,8'
bar_glyph bar-zoom-in.png 16x16 -draw 'line 3,8 13,8' -draw 'line 8,3 8,13'
bar_glyph bar-undo.png 18x18 -draw 'path "M 5,7 L 12,7 Q 16,7 16,11 Q 16,15 12,15 L 8,15"' \
  -fill '#34343c' -stroke none -draw 'polygon 1,7 6,3 6,11'
bar_glyph bar-redo.png 18x18 -draw 'path "M 13,7 L 6,7 Q 2,7 2,11 Q 2,15 6,15 L 10,15"' \
  -fill '#34343c' -stroke none -draw 'polygon 17,7 12,3 12,11'
bar_glyph bar-mover.png 18x18 -draw 'line 9,3 9,15' -draw 'line 3,9 15,9' \
  -fill '#34343c' -stroke none -draw 'polygon 9,0 6,4 12,4' -draw 'polygon 9,18 6,14 12,14' \
  -draw 'polygon 0,9 4,6 4,12' -draw 'polygon 18,9 14,6 14,12'
bar_glyph bar-hide.png 18x18 -draw 'line 4,14 14,14'
bar_glyph bar-size.png 18x18 -strokewidth 1.5 -draw 'rectangle 2,6 12,16' -draw 'path "M 6,6 L 6,2 L 16,2 L 16,12 L 12,12"'
bar_glyph bar-close.png 18x18 -stroke '#ffffff' -draw 'line 5,5 13,13' -draw 'line 13,5 5,13'
# The tool picker: its background (109201, 290 x 142, a light rounded
# panel), the light skin of its tool buttons (30 x 30), the mask of the
# stroke preview (90 x 104, white where the preview shows) and one glyph per
# tool (109240 to 109259, 30 x 30, dark on a transparent ground, centred on
# the button): oil brush a round brush, watercolour a drop, knife a palette
# knife, airbrush a nozzle with a spray, ink pen a nib, pencil a pencil,
# roller a paint roller, pen a felt pen, gloop pen a pen with a blob,
# sticker spray a can with stars, pastel a stick, cloner two stamps,
# eraser a block, tube a paint tube, glitter sparkles, selection a dashed
# frame, move four arrows, sampler a dropper, fill a bucket, text a T.
push_button_skin picker-background.png 290 142 10 '#fbfbfc' '#e4e4e8' '#8a8a94' 90
push_button_skin tool-button.png 30 30 6 '#ffffff' '#dcdce2' '#9a9aa4' 90
convert -size 90x104 xc:none -fill white -draw 'roundrectangle 0,0 89,103 8,8' \
  -strip -define png:exclude-chunks=date,time PNG32:picker-preview-mask.png
tool_glyph() {
  name="$1"; shift
  convert -size 30x30 xc:none -fill none -stroke '#2c2c34' -strokewidth 1.8 "$@" \
    -strip -define png:exclude-chunks=date,time PNG32:"tool-icon-$name.png"
}
tool_glyph oil -draw 'line 22,6 13,17' -fill '#2c2c34' -draw 'path "M 13,17 Q 6,18 6,25 Q 13,25 15,19 Z"'
tool_glyph water -fill '#2c2c34' -draw 'path "M 15,4 Q 8,14 8,18 Q 8,25 15,25 Q 22,25 22,18 Q 22,14 15,4 Z"'
tool_glyph knife -draw 'line 5,25 11,19' -fill '#2c2c34' -draw 'path "M 11,19 L 22,6 Q 26,6 24,10 L 13,21 Z"'
tool_glyph airbrush -draw 'rectangle 15,12 25,17' -draw 'line 15,14 9,14' -draw 'line 20,17 20,24' \
  -fill '#2c2c34' -stroke none -draw 'circle 5,10 5,11' -draw 'circle 4,15 4,16' -draw 'circle 6,19 6,20'
tool_glyph ink -fill '#2c2c34' -draw 'path "M 15,4 L 22,13 L 15,26 L 8,13 Z"' \
  -stroke '#ffffff' -strokewidth 1.2 -draw 'line 15,12 15,21'
tool_glyph pencil -draw 'path "M 20,4 L 26,10 L 11,25 L 5,25 L 5,19 Z"' -draw 'line 17,7 23,13'
tool_glyph roller -draw 'rectangle 5,5 22,11' -draw 'path "M 22,8 L 25,8 L 25,15 L 14,15 L 14,26"'
tool_glyph pen -draw 'path "M 11,26 L 9,20 L 18,5 L 24,9 L 15,24 Z"' -fill '#2c2c34' -draw 'path "M 9,20 L 15,24 L 11,26 Z"'
tool_glyph gloop -draw 'line 22,4 14,16' -fill '#2c2c34' -draw 'circle 11,20 11,26'
tool_glyph stickers -draw 'rectangle 13,10 23,26' -draw 'polyline 15,10 15,6 20,6 20,10' \
  -fill '#2c2c34' -stroke none -draw 'polygon 6,4 7,7 10,7 8,9 9,12 6,10 3,12 4,9 2,7 5,7'
tool_glyph pastel -fill '#2c2c34' -draw 'path "M 8,24 L 20,6 L 25,9 L 13,27 Z"' \
  -stroke '#ffffff' -strokewidth 1 -draw 'line 16,12 21,15'
tool_glyph clone -draw 'rectangle 4,18 14,24' -draw 'line 9,18 9,11' -draw 'circle 9,9 9,11' \
  -draw 'rectangle 16,12 26,18' -draw 'line 21,12 21,6'
tool_glyph eraser -draw 'path "M 4,20 L 14,8 L 26,15 L 17,26 L 9,26 Z"' -fill '#2c2c34' -draw 'path "M 4,20 L 9,14 L 20,21 L 17,26 L 9,26 Z"'
tool_glyph tube -draw 'path "M 6,8 L 20,8 L 24,13 L 24,17 L 20,22 L 6,22 Z"' -draw 'line 6,8 6,22' \
  -fill '#2c2c34' -draw 'rectangle 24,13 27,17'
tool_glyph glitter -fill '#2c2c34' -stroke none \
  -draw 'polygon 15,3 17,12 26,15 17,18 15,27 13,18 4,15 13,12' -draw 'polygon 24,3 25,6 28,7 25,8 24,11 23,8 20,7 23,6'
tool_glyph selection -strokewidth 1.6 -draw 'stroke-dasharray 3 3 rectangle 4,6 26,24'
tool_glyph move -draw 'line 15,5 15,25' -draw 'line 5,15 25,15' -fill '#2c2c34' -stroke none \
  -draw 'polygon 15,2 11,7 19,7' -draw 'polygon 15,28 11,23 19,23' -draw 'polygon 2,15 7,11 7,19' -draw 'polygon 28,15 23,11 23,19'
tool_glyph sampler -draw 'line 6,24 17,13' -fill '#2c2c34' -draw 'path "M 15,11 L 21,5 Q 25,5 25,9 L 19,15 Z"'
tool_glyph fill -draw 'path "M 7,13 L 15,5 L 24,14 L 16,22 Z"' -fill '#2c2c34' -draw 'path "M 24,17 Q 27,22 24,24 Q 21,22 24,17 Z"'
tool_glyph text -fill '#2c2c34' -stroke none -draw 'rectangle 7,5 23,9' -draw 'rectangle 13,5 17,25' -draw 'rectangle 10,23 20,25'
# The layer pane's pictures. Under the list, 8-bit masks of 16 x 16: a plus
# (add a layer), a folder with a plus (add a group) and a bin (delete).
convert -size 16x16 xc:black -stroke white -strokewidth 2 \
  -draw 'line 8,3 8,13' -draw 'line 3,8 13,8' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:layer-add.png
convert -size 16x16 xc:black -fill none -stroke white -strokewidth 1.5 \
  -draw 'polyline 1.5,4.5 5.5,4.5 7,6 14.5,6 14.5,13.5 1.5,13.5 1.5,4.5' \
  -draw 'line 8,8 8,12' -draw 'line 6,10 10,10' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:layer-add-group.png
convert -size 16x16 xc:black -fill none -stroke white -strokewidth 1.5 \
  -draw 'line 2,3.5 14,3.5' -draw 'line 6,2 10,2' \
  -draw 'polyline 3.5,5 4.5,14.5 11.5,14.5 12.5,5' \
  -draw 'line 6.5,7 6.5,12' -draw 'line 9.5,7 9.5,12' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:layer-delete.png
# A layer row's controls, dark grey on a transparent ground, 20 x 20: the
# open eye (visible) and the eye struck through (hidden), the open and the
# shut padlock, the layer menu's three lines, the full opacity disc the pie
# is cut from, the text and sticker layer kinds, and the four blend-mode
# icons (lighten, darken, colour, any other mode).
convert -size 20x20 xc:none -fill none -stroke '#303030' -strokewidth 1.5 \
  -draw 'ellipse 10,10 8,5 0,360' -fill '#303030' -draw 'circle 10,10 10,7.5' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-visible.png
convert -size 20x20 xc:none -fill none -stroke '#303030' -strokewidth 1.5 \
  -draw 'ellipse 10,10 8,5 0,360' -draw 'line 3,17 17,3' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-hidden.png
convert -size 20x20 xc:none -fill none -stroke '#303030' -strokewidth 1.5 \
  -draw 'arc 3,2 11,12 180,360' -draw 'line 11,7 11,9' \
  -fill '#303030' -draw 'rectangle 5,9 15,17' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-unlocked.png
convert -size 20x20 xc:none -fill none -stroke '#303030' -strokewidth 1.5 \
  -draw 'arc 6,2 14,12 180,360' -draw 'line 6,7 6,9' -draw 'line 14,7 14,9' \
  -fill '#303030' -draw 'rectangle 5,9 15,17' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-locked.png
convert -size 20x20 xc:none -stroke '#303030' -strokewidth 2 \
  -draw 'line 4,6 16,6' -draw 'line 4,10 16,10' -draw 'line 4,14 16,14' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-menu.png
convert -size 20x20 xc:none -fill '#404040' -draw 'circle 10,10 10,2' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-opacity.png
convert -size 20x20 xc:none -stroke '#303030' -strokewidth 2.5 \
  -draw 'line 4,4 16,4' -draw 'line 10,4 10,17' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-text.png
convert -size 20x20 xc:none -fill '#303030' \
  -draw 'polygon 10,2 12,8 18,8 13,12 15,18 10,14 5,18 7,12 2,8 8,8' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-sticker.png
convert -size 20x20 xc:none -fill '#f0f0f0' -stroke '#303030' -strokewidth 1.5 \
  -draw 'circle 10,10 10,3' \
  -strip -define png:exclude-chunks=date,time PNG32:blend-light.png
convert -size 20x20 xc:none -fill '#303030' -draw 'circle 10,10 10,3' \
  -strip -define png:exclude-chunks=date,time PNG32:blend-dark.png
convert -size 20x20 xc:none -fill '#d04040' -draw 'circle 7,8 7,4' \
  -fill '#40a040' -draw 'circle 13,8 13,4' -fill '#4060d0' -draw 'circle 10,13 10,9' \
  -strip -define png:exclude-chunks=date,time PNG32:blend-colour.png
convert -size 20x20 xc:none -fill '#303030' -draw 'circle 10,10 10,3' \
  -fill '#f0f0f0' -draw 'polygon 10,3 10,17 17,10' \
  -strip -define png:exclude-chunks=date,time PNG32:blend-other.png
# A group's arrows, 12 x 12: closed (pointing right) and open (down).
convert -size 12x12 xc:none -fill '#303030' -draw 'polygon 3,1 10,6 3,11' \
  -strip -define png:exclude-chunks=date,time PNG32:group-closed.png
convert -size 12x12 xc:none -fill '#303030' -draw 'polygon 1,3 11,3 6,10' \
  -strip -define png:exclude-chunks=date,time PNG32:group-open.png
# The frame the tool settings header draws its preset or tool picture into
# (130046): a rounded light tile with a thin grey rim on a transparent
# ground, 24 x 24, stretched by its corners to the icon's size.
convert -size 24x24 xc:none -fill '#f4f4f4' -stroke '#a0a0a0' \
  -draw 'roundrectangle 1,1 22,22 5,5' \
  -strip -define png:exclude-chunks=date,time PNG32:preset-frame.png
# The arrow marking where a dragged layer row would land (113007): a
# pointer at the left and a line across the row's width, 200 x 11, drawn
# white as a mask the widget tints.
convert -size 200x11 xc:black -fill white \
  -draw 'polygon 0,0 9,5 0,10' -draw 'rectangle 8,4 199,6' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:layer-drop-arrow.png
# What a dragged group shows beside its name (113087): a folder, 20 x 16.
convert -size 20x16 xc:none -fill '#d8b04a' -stroke '#7a5a14' -strokewidth 1 \
  -draw 'polygon 1,3 7,3 9,5 18,5 18,14 1,14' \
  -strip -define png:exclude-chunks=date,time PNG32:group-drag.png
# What one layer drag in sixteen uncovers where the dragged thumbnail was
# (113110): a smiling dab of yellow paint with a wet highlight, 80 x 60.
convert -size 80x60 xc:none \
  -fill '#f2c230' -stroke '#b08410' -strokewidth 1 -draw 'circle 40,30 40,9' \
  -stroke none -fill '#fbe68c' -draw 'circle 33,22 33,18' \
  -fill '#5a3c08' -draw 'circle 33,28 33,26' -draw 'circle 47,28 47,26' \
  -fill none -stroke '#5a3c08' -strokewidth 2 -draw 'arc 30,26 50,42 20,160' \
  -strip -define png:exclude-chunks=date,time PNG32:layer-row-surprise.png
# The selection tool's six kinds (images 105006 to 105011, listed by 105005):
# a rectangle, an ellipse, a polygon, a lasso's loop, a magic wand and a
# round brush, 16 x 16.
convert -size 16x16 xc:none -fill none -stroke '#404048' -draw 'rectangle 2,3 13,12' \
  -strip -define png:exclude-chunks=date,time PNG32:select-rectangle.png
convert -size 16x16 xc:none -fill none -stroke '#404048' -draw 'ellipse 8,8 6,5 0,360' \
  -strip -define png:exclude-chunks=date,time PNG32:select-ellipse.png
convert -size 16x16 xc:none -fill none -stroke '#404048' -draw 'polygon 2,12 5,2 13,5 11,13' \
  -strip -define png:exclude-chunks=date,time PNG32:select-polygon.png
convert -size 16x16 xc:none -fill none -stroke '#404048' \
  -draw 'ellipse 8,6 6,4 0,360' -draw "path 'M 5,9 Q 3,12 6,14'" \
  -strip -define png:exclude-chunks=date,time PNG32:select-freehand.png
convert -size 16x16 xc:none -stroke '#404048' -strokewidth 2 -draw 'line 3,13 10,6' \
  -stroke none -fill '#e0b030' -draw 'polygon 12,1 13,4 16,4 13,6 14,9 12,7 9,9 10,6 8,4 11,4' \
  -strip -define png:exclude-chunks=date,time PNG32:select-wand.png
convert -size 16x16 xc:none -fill '#c04040' -draw 'circle 8,8 8,3' \
  -fill '#e89090' -draw 'circle 7,7 7,5' \
  -strip -define png:exclude-chunks=date,time PNG32:select-brush.png
# The selection tool's five addition modes (images 105017 to 105021, listed
# by 105016): the new shape alone, added to the old, taken from it, the
# difference of the two and their overlap, 16 x 16; the old square on the
# left, the new on the right.
convert -size 16x16 xc:none -fill none -stroke '#a0a0a8' -draw 'rectangle 1,1 9,9' \
  -fill '#4a78c8' -stroke '#404048' -draw 'rectangle 6,6 14,14' \
  -strip -define png:exclude-chunks=date,time PNG32:mode-replace.png
convert -size 16x16 xc:none -fill '#4a78c8' -draw 'rectangle 1,1 9,9' -draw 'rectangle 6,6 14,14' \
  -strip -define png:exclude-chunks=date,time PNG32:mode-add.png
convert -size 16x16 xc:none -fill '#4a78c8' -draw 'rectangle 1,1 9,9' \
  -fill '#f0f0f8' -draw 'rectangle 6,6 9,9' -fill none -stroke '#404048' -draw 'rectangle 6,6 14,14' \
  -strip -define png:exclude-chunks=date,time PNG32:mode-subtract.png
convert -size 16x16 xc:none -fill '#4a78c8' -draw 'rectangle 1,1 9,9' -draw 'rectangle 6,6 14,14' \
  -fill '#f0f0f8' -draw 'rectangle 6,6 9,9' \
  -strip -define png:exclude-chunks=date,time PNG32:mode-difference.png
convert -size 16x16 xc:none -fill none -stroke '#a0a0a8' -draw 'rectangle 1,1 10,10' -draw 'rectangle 5,5 14,14' \
  -stroke none -fill '#4a78c8' -draw 'rectangle 5,5 10,10' \
  -strip -define png:exclude-chunks=date,time PNG32:mode-intersect.png
# The reference panel's pin (a red drawing pin seen from above, 12 x 12) and
# its tray's buttons (20 x 20, dark grey on a transparent ground): pan, a
# cross of four arrows; zoom, a magnifying glass; the menu, three lines.
convert -size 12x12 xc:none -fill '#8a1f1a' -draw 'circle 6,6 6,1' \
  -fill '#d8463c' -draw 'circle 6,6 6,2' -fill '#f4a09a' -draw 'circle 5,5 5,4' \
  -strip -define png:exclude-chunks=date,time PNG32:ref-pin.png
convert -size 20x20 xc:none -stroke '#404048' -strokewidth 2 -draw 'line 10,3 10,17' -draw 'line 3,10 17,10' \
  -stroke none -fill '#404048' -draw 'polygon 10,1 6,5 14,5' -draw 'polygon 10,19 6,15 14,15' \
  -draw 'polygon 1,10 5,6 5,14' -draw 'polygon 19,10 15,6 15,14' \
  -strip -define png:exclude-chunks=date,time PNG32:ref-pan.png
convert -size 20x20 xc:none -fill none -stroke '#404048' -strokewidth 2 -draw 'circle 8,8 8,3' \
  -strokewidth 3 -draw 'line 12,12 18,18' \
  -strip -define png:exclude-chunks=date,time PNG32:ref-zoom.png
convert -size 20x20 xc:none -fill '#404048' -draw 'rectangle 3,4 16,6' -draw 'rectangle 3,9 16,11' \
  -draw 'rectangle 3,14 16,16' -strip -define png:exclude-chunks=date,time PNG32:ref-menu.png
# The references pane's masks, 16 x 16: the kinds of reference panel
# (124230 a picture: a framed landscape; 124231 a scrap: a sheet with a
# brush stroke; 124232 a view: a frame around a smaller canvas), and the
# visibility button's shown and hidden eye (124238, 124239; list 130053).
convert -size 16x16 xc:black -fill none -stroke white -strokewidth 1.5 -draw 'rectangle 1.5,2.5 14.5,13.5' \
  -stroke none -fill white -draw 'polygon 3,12 7,6 10,10 11,8 13,12' -draw 'circle 11,5 11,4' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:ref-kind-picture.png
convert -size 16x16 xc:black -fill none -stroke white -strokewidth 1.5 -draw 'polygon 2.5,1.5 10.5,1.5 13.5,4.5 13.5,14.5 2.5,14.5' \
  -strokewidth 2 -draw 'bezier 4,11 6,6 9,12 11,6' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:ref-kind-scrap.png
convert -size 16x16 xc:black -fill none -stroke white -strokewidth 1 -draw 'rectangle 1.5,1.5 14.5,14.5' \
  -strokewidth 1.5 -draw 'rectangle 5,5 11,11' -draw 'line 1.5,1.5 5,5' -draw 'line 14.5,1.5 11,5' \
  -draw 'line 1.5,14.5 5,11' -draw 'line 14.5,14.5 11,11' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:ref-kind-view.png
convert -size 16x16 xc:black -fill none -stroke white -strokewidth 1.5 -draw 'ellipse 8,8 7,4.5 0,360' \
  -stroke none -fill white -draw 'circle 8,8 8,5.5' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:ref-shown.png
convert -size 16x16 xc:black -fill none -stroke white -strokewidth 1.5 -draw 'ellipse 8,8 7,4.5 0,360' \
  -draw 'line 2,14 14,2' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:ref-hidden.png
# The dial's base layer (image 130120): the upper half of a light grey ring
# round the middle of its bottom edge, from 20 to 48 pixels out, its track a
# shade darker between the radii the dial inks, and a clear hollow that shows
# the value beneath and lets presses through to it, 100 x 56.
convert -size 100x56 xc:none -fill none \
  -stroke '#d4d4d4' -strokewidth 28 -draw 'circle 49.5,55 49.5,21' \
  -stroke '#a8a8a8' -strokewidth 20 -draw 'circle 49.5,55 49.5,21' \
  -strip -define png:exclude-chunks=date,time PNG32:dial-base.png
# The dial's sign button (images 130127 and 130128, listed by 130122): a
# small grey disc with a plus, and with a minus, 14 x 14.
convert -size 14x14 xc:none -fill '#707070' -draw 'circle 6.5,6.5 6.5,0.5' \
  -fill '#ffffff' -draw 'rectangle 3,6 10,7' -draw 'rectangle 6,3 7,10' \
  -strip -define png:exclude-chunks=date,time PNG32:dial-sign-plus.png
convert -size 14x14 xc:none -fill '#707070' -draw 'circle 6.5,6.5 6.5,0.5' \
  -fill '#ffffff' -draw 'rectangle 3,6 10,7' \
  -strip -define png:exclude-chunks=date,time PNG32:dial-sign-minus.png
# The block slider's skin (image 130554), cut in three across: a light
# rounded block with a thin darker rim, 30 x 24.
convert -size 30x24 xc:none -fill '#e4e4e4' -stroke '#9a9a9a' \
  -draw 'roundrectangle 0,0 29,23 5,5' \
  -strip -define png:exclude-chunks=date,time PNG32:block-slider-skin.png
# The gradient editor's handles, white shapes on black as 8-bit masks that
# the widgets draw in their own colour. A point (images 150265 to 150267,
# listed by 150264's list 150268), 11 x 20: chosen, a box with arrow heads
# at both ends; a colour point, a box under an arrow pointing up at the
# preview; an alpha point, a box over an arrow pointing down at it. A
# midpoint handle (150291 and 150292, listed by 150293), 9 x 16: a filled
# diamond when chosen, an outline otherwise.
convert -size 11x20 xc:black -fill white -draw 'polygon 5,0 10,5 10,14 5,19 0,14 0,5' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:gradient-point-chosen.png
convert -size 11x20 xc:black -fill white -draw 'polygon 5,0 10,5 10,19 0,19 0,5' \
  -fill black -draw 'rectangle 1,7 9,17' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:gradient-point-colour.png
convert -size 11x20 xc:black -fill white -draw 'polygon 0,0 10,0 10,14 5,19 0,14' \
  -fill black -draw 'rectangle 1,2 9,12' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:gradient-point-alpha.png
convert -size 9x16 xc:black -fill white -draw 'polygon 4,3 8,7 4,11 0,7' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:gradient-handle-chosen.png
convert -size 9x16 xc:black -fill none -stroke white -strokewidth 1 -draw 'polygon 4,3 8,7 4,11 0,7' \
  -colorspace Gray -depth 8 -strip -define png:exclude-chunks=date,time \
  -define png:color-type=0 PNG:gradient-handle.png
# The toolbox panel's pin indicator (list 150566): a grey outlined pin while
# the item is not on the workbench, a filled red one while it is, 16 x 16.
convert -size 16x16 xc:none -fill none -stroke '#707070' -strokewidth 1.5 \
  -draw 'circle 8,6 8,2' -draw 'line 8,10 8,15' \
  -strip -define png:exclude-chunks=date,time PNG32:toolbox-unpinned.png
convert -size 16x16 xc:none -fill '#c8322a' -stroke '#601810' -strokewidth 1 \
  -draw 'circle 8,6 8,2' -stroke '#303030' -strokewidth 1.5 -draw 'line 8,10 8,15' \
  -strip -define png:exclude-chunks=date,time PNG32:toolbox-pinned.png
