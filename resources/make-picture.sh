#!/usr/bin/env bash
# Makes the window's picture from formulas.tex: formulas.jpg at its designed
# 738 x 101 pixels and formulas@2x.jpg at twice that, 1476 x 202, for
# screens of a device pixel ratio of 1.5 and more, with the ink at twice the
# coordinates. MathJax typesets the TeX as SVG, rsvg-convert rasters it at
# the picture's size, and cjpeg encodes a baseline 4:2:0 JFIF at 96 dpi
# (192 for the double size). Only needed when the formulas change; building
# the program uses the committed JPEGs.
# Needs: node and npm (the npm registry, or its packages in npm's cache),
# librsvg2-bin, netpbm, libjpeg-turbo-progs.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd generator && npm ci --no-audit --no-fund --silent)

# picture FILE SCALE: the picture at SCALE times 738 x 101, the ink within
# columns 24..729 and rows 6..78 times SCALE.
picture() {
  local file=$1 s=$2
  local width=$((738 * s)) height=$((101 * s))
  node generator/render.mjs formulas.tex "$width" "$height" \
    $((24 * s)) $((6 * s)) $((729 * s)) $((78 * s)) > "$work/formulas.svg"
  rsvg-convert -w "$width" -h "$height" -b white "$work/formulas.svg" -o "$work/formulas.png"
  pngtopnm "$work/formulas.png" > "$work/formulas.ppm"
  cjpeg -quality 92 -sample 2x2,1x1,1x1 -baseline -optimize \
    -outfile "$file" "$work/formulas.ppm"
  node generator/jfif-density.mjs "$file" $((96 * s))
  echo "$file: $(stat -c %s "$file") bytes"
}
picture formulas.jpg 1
picture formulas@2x.jpg 2
