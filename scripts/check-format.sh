#!/usr/bin/env bash
# Fails when a source file of ours differs from what .clang-format makes of it.
#   scripts/check-format.sh         check
#   scripts/check-format.sh --fix   format in place
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run -Werror)
if [[ "${1:-}" == "--fix" ]]; then mode=(-i); fi
mapfile -t files < <(git ls-files -- 'src/*' 'tests/*' 'tools/*' 'bench/*' 'fuzz/*' |
  grep -E '\.(c|cc|cpp|h|hpp)$')
if ((${#files[@]} == 0)); then exit 0; fi
if clang-format "${mode[@]}" "${files[@]}"; then
  [[ "${mode[0]}" == "-i" ]] || echo "Formatierung: ${#files[@]} Quelldateien in Ordnung"
else
  echo "Formatierung weicht ab: scripts/check-format.sh --fix formatiert die Quellen" >&2
  exit 1
fi
