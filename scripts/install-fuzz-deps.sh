#!/usr/bin/env bash
# Installs the Debian packages the fuzz targets need and the normal build does not:
# clang, libFuzzer with the sanitizer runtimes (libclang-rt-14-dev) and llvm-symbolizer
# for readable stack traces. Idempotent: when everything is present it only checks.
set -euo pipefail

PACKAGES=(clang-14 libclang-rt-14-dev llvm-14)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Installing packages needs root: run this script as root, or install the packages above and pass --no-install to scripts/fuzz.sh." >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
