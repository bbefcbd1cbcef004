#!/usr/bin/env bash
# Renders the program's icon (resources/icons/quibra.svg) into the PNG sizes desktops ask
# for, under dist/icons/<size>x<size>/. Run it after changing the picture and commit the
# PNGs; the install rules copy them into the hicolor icon theme.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
svg="$here/../resources/icons/quibra.svg"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: run scripts/install-deps.sh" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$here/icons/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio --format png \
    --output "$here/icons/${size}x${size}/io.github.quibra.QuibraHarmonica.png" "$svg"
done
