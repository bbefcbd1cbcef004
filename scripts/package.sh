#!/usr/bin/env bash
# Builds the Debian package of the program with CPack and prints its path:
#   scripts/package.sh [build folder, build-package by default]
# Install it with `sudo apt install ./<the printed path>`, remove it with
# `sudo apt remove quibra-harmonica`. The package installs into /usr; its dependencies are
# the shared libraries the binaries use (dpkg-shlibdeps), Qt's SVG plugins, a General MIDI
# SoundFont and the Chinese font.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DQH_TESTS=OFF -DQH_BENCH=OFF -DQH_FUZZ=OFF -DQH_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quibra quibra-sheet
rm -f "$build"/quibra-harmonica_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=("$build"/quibra-harmonica_*.deb)
echo "${package[0]}"
