#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest,
# offscreen: once as a normal build, then once built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   scripts/test.sh [--no-install] [--quick]
# --quick skips the sanitizer pass and the fuzz targets (30 s each); --no-install skips the
# package check, for machines where the packages came another way.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

install=1
quick=0
for arg in "$@"; do
  case "$arg" in
    --no-install) install=0 ;;
    --quick) quick=1 ;;
    *) echo "usage: scripts/test.sh [--no-install] [--quick]" >&2; exit 2 ;;
  esac
done
if [ "$install" = 1 ]; then scripts/install-deps.sh; fi

echo "== normal build"
scripts/build.sh build -DQH_TESTS=ON -DQH_BENCH=ON
(cd build && ctest --output-on-failure -j"$(nproc)")

if [ "$quick" = 0 ]; then
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
  scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQH_SANITIZE=ON -DQH_TESTS=ON -DQH_BENCH=OFF
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j"$(nproc)")
fi

if [ "$quick" = 0 ]; then
  echo "== fuzz targets, 30 s each (scripts/fuzz.sh)"
  if [ "$install" = 1 ]; then scripts/fuzz.sh 30; else scripts/fuzz.sh --no-install 30; fi
fi
