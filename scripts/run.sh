#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
#   scripts/run.sh [--no-install] [program arguments...]
# --no-install skips the package check, for machines where the packages came another way.
#
# With no display (no DISPLAY or WAYLAND_DISPLAY), the program starts on a virtual display
# (Xvfb), saves a screenshot of its window once the first score is painted, prints the
# screenshot's path and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--no-install" ]; then shift; else scripts/install-deps.sh; fi
scripts/build.sh build -DQH_TESTS=OFF -DQH_BENCH=OFF
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/quibra "$@"
fi

echo "No display is available, so Quibra Harmonica starts on a virtual display (Xvfb) and saves a screenshot of its window instead."
shot="$PWD/build/quibra-screenshot.png"
log="$PWD/build/quibra-headless.log"
rm -f "$shot"
if timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' build/app/quibra --screenshot "$shot" 2>"$log" && [ -s "$shot" ]; then
  exit 0
fi
echo "The program did not save a screenshot; its messages are in $log" >&2
exit 1
