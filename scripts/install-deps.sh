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

exec "$(dirname "${BASH_SOURCE[0]}")/apt-install-missing.sh" "${PACKAGES[@]}"
