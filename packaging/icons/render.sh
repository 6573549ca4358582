#!/usr/bin/env bash
# Renders the icon's PNG sizes from rigctl.svg (needs rsvg-convert, Debian package
# librsvg2-bin). The PNGs are committed, so building and packaging never need this script.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" rigctl.svg -o "rigctl-$size.png"
done
