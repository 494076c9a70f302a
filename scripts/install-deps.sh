#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Packages already present are skipped, so a second run costs nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev
  qt6-webengine-dev
  libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  libpcre2-dev ripgrep
  xvfb xauth xdotool x11-utils imagemagick
  fonts-liberation
  poppler-utils desktop-file-utils
  # The manual: chmcmd compiles it, chmlib's tools check it, xchm shows it on F1
  # (through xdg-open); file and lintian check the Debian package.
  fp-utils libchm-bin xchm xdg-utils shared-mime-info file lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installiere fehlende Pakete: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
