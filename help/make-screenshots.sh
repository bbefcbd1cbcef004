#!/usr/bin/env bash
# Remakes the user guide's pictures (help/images/*.png, and help/en/images/*.png for the English
# guide) from the program's own widgets.
#   help/make-screenshots.sh [build folder]      (default: build)
# Runs without a display (Qt's offscreen platform); the fonts are those of the machine
# (scripts/install-deps.sh installs the Chinese and the handwriting fonts).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quibra-dialog-shots -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tools/dialog-shots/quibra-dialog-shots" "$here/images"
QT_QPA_PLATFORM=offscreen "$build/tools/dialog-shots/quibra-dialog-shots" "$here/en/images" --english
