#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts Quillpad, on the file when one is given.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/build.sh"
exec "$here/build/bin/Quillpad" "$@"
