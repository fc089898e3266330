#!/usr/bin/env bash
# Makes the 32 x 32 and 48 x 48 icons, 16 colours each, from the scalable
# one. Only needed when icons/series-table.svg changes.
# Needs: librsvg2-bin, netpbm.
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 32 48; do
  rsvg-convert -w "$size" -h "$size" series-table.svg |
    pngtopnm -mix -background=white | pnmquant 16 2>/dev/null |
    pnmtopng -compression=9 > "series-table-$size.png"
done
