#!/usr/bin/env bash
# Installs the Debian packages whose source files serve as benchmark inputs and unpacks the
# Java sources, which the JDK ships only as a zip archive.
#
#   bench/install-inputs.sh [BUILD_DIR]      (default: build; inputs go to BUILD_DIR/bench-inputs)
#
# Packages already present are skipped and an unpacked folder is kept, so a second run costs
# nothing.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${1:-"$ROOT/build"}
INPUTS="$BUILD_DIR/bench-inputs"

PACKAGES=(
  php-tcpdf          # PHP: /usr/share/php/tcpdf
  openjdk-17-source  # Java: lib/src.zip of the JDK
  unzip
)

"$ROOT/scripts/apt-install-missing.sh" "${PACKAGES[@]}"

# The java.base module's java.* packages: about 26 MB in some 1400 files.
ZIP=$(dpkg -L openjdk-17-source | grep '/src\.zip$' | head -n 1)
if [[ -z "$ZIP" || ! -f "$ZIP" ]]; then
  echo "src.zip des JDK nicht gefunden" >&2
  exit 1
fi
JAVA_DIR="$INPUTS/java"
if [[ ! -f "$JAVA_DIR/.complete" ]]; then
  rm -rf "$JAVA_DIR"
  mkdir -p "$JAVA_DIR"
  unzip -q -o "$ZIP" 'java.base/java/*.java' -d "$JAVA_DIR"
  touch "$JAVA_DIR/.complete"
fi
echo "Java-Quellen: $JAVA_DIR" >&2
