#!/bin/sh
# Renders the icon's PNG sizes from vistral.svg (needs rsvg-convert, from
# librsvg2-bin). The PNGs are committed; run this again after editing the SVG.
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" vistral.svg -o "vistral-$size.png"
done
