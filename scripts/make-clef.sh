#!/usr/bin/env bash
# Remakes the treble clef picture resources/TrebleClef.png from the G clef glyph of
# FreeSerif (fonts-freefont-ttf). Run once; the picture is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build --target quibra-make-clef
QT_QPA_PLATFORM=offscreen build/tools/make-clef/quibra-make-clef resources/TrebleClef.png
