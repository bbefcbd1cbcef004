#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest,
# offscreen: once as a normal build, then once built with AddressSanitizer and
# UndefinedBehaviorSanitizer. `scripts/test.sh --quick` skips the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

scripts/install-deps.sh

echo "== normal build"
scripts/build.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")

if [ "${1:-}" != "--quick" ]; then
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
  scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQH_SANITIZE=ON -DQH_BENCH=OFF
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j"$(nproc)")
fi
