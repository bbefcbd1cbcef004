#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
#   scripts/run.sh [--no-install] [program arguments...]
# --no-install skips the package check, for machines where the packages came another way.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--no-install" ]; then shift; else scripts/install-deps.sh; fi
scripts/build.sh build -DQH_TESTS=OFF -DQH_BENCH=OFF
exec build/app/quibra "$@"
