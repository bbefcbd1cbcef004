#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, run and benchmark.
# Idempotent: when everything is present it only checks and returns.
#   scripts/install-deps.sh [packages...]   installs those packages instead of the project's list
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libfluidsynth-dev libpulse-dev musescore-general-soundfont-small
  libaubio-dev qt6-multimedia-dev timgm6mb-soundfont
  fonts-wqy-microhei fonts-dejavu-core fonts-freefont-ttf fonts-dancingscript
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  pulseaudio pulseaudio-utils
  poppler-utils
  libzip-dev
  libasound2-dev libglib2.0-dev
  desktop-file-utils appstream librsvg2-bin file dpkg-dev
)

if [ $# -gt 0 ]; then PACKAGES=("$@"); fi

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
    echo "Installing packages needs root: run this script as root, or install the packages above and pass --no-install." >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
