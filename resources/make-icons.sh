#!/usr/bin/env bash
# Makes the 32 x 32 and 48 x 48 icons, 16 colours each, from the scalable
# one: PNG for the desktop, and the same pixels as XPM, C source that the
# program builds its window icon from without reading an image file. Only
# needed when icons/series-table.svg changes.
# Needs: librsvg2-bin, netpbm.
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 32 48; do
  rsvg-convert -w "$size" -h "$size" series-table.svg |
    pngtopnm -mix -background=white | pnmquant 16 2>/dev/null |
    pnmtopng -compression=9 > "series-table-$size.png"
  pngtopnm "series-table-$size.png" | ppmtoxpm -hexonly -name "series_table_$size" 2>/dev/null |
    sed 's/^static char \*/static const char *const /' > "series-table-$size.xpm"
done
