#!/bin/sh
# Remakes the images that the resource tests compile into resource files,
# with ImageMagick, without metadata or time stamps.
set -e
cd "$(dirname "$0")"
convert -size 2x2 xc:'#ff0000' -strip -define png:exclude-chunks=date,time PNG32:res-red.png
convert -size 3x1 xc:'#0000ff' -strip -define png:exclude-chunks=date,time PNG32:res-blue.png
convert -size 2x1 xc:'#808080' -strip -define png:exclude-chunks=date,time PNG8:res-grey.png
