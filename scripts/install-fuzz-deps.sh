#!/usr/bin/env bash
# Installs the Debian packages the fuzz targets need and the normal build does not:
# clang, libFuzzer with the sanitizer runtimes (libclang-rt-14-dev) and llvm-symbolizer
# for readable stack traces. Idempotent: when everything is present it only checks.
set -euo pipefail
exec "$(dirname "$0")/install-deps.sh" clang-14 libclang-rt-14-dev llvm-14
