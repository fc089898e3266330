#!/usr/bin/env bash
# Makes formulas.jpg, the window's picture, from formulas.tex: MathJax
# typesets the TeX as SVG, rsvg-convert rasters it at the picture's size, and
# cjpeg encodes a baseline 4:2:0 JFIF at 96 dpi. Only needed when the formulas
# change; building the program uses the committed JPEG.
# Needs: node and npm, librsvg2-bin, netpbm, libjpeg-turbo-progs.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd generator && npm ci --no-audit --no-fund --silent)
# 738 x 101 pixels; the ink goes within columns 24..729 and rows 6..78.
node generator/render.mjs formulas.tex 738 101 24 6 729 78 > "$work/formulas.svg"
rsvg-convert -w 738 -h 101 -b white "$work/formulas.svg" -o "$work/formulas.png"
pngtopnm "$work/formulas.png" > "$work/formulas.ppm"
cjpeg -quality 92 -sample 2x2,1x1,1x1 -baseline -optimize \
  -outfile formulas.jpg "$work/formulas.ppm"
node generator/jfif-density.mjs formulas.jpg 96
echo "formulas.jpg: $(stat -c %s formulas.jpg) bytes"
