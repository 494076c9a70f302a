#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; non-zero when anything fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600)
if [[ -x scripts/test-sanitize.sh ]]; then
  scripts/test-sanitize.sh
fi
