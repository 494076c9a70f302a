#!/usr/bin/env bash
# Keeps the platform layer closed: only src/platform talks to Scintilla, the
# web engine, libjpeg and the dynamic loader. Fails when a source file under
# src/ outside src/platform includes Qsci*, QWebEngine*, jpeglib.h, dlfcn.h
# or the platform's own Scintilla headers (scintilla_view.h,
# highlighter_bridge.h), or sends Scintilla messages (SendScintilla, SCI_*).
# The window tests (tests/editor, tests/tester) drive the windows through
# the same interface and are held to the same rule.
#
# src/plughost is exempt: it is the plain-C host process whose whole job is
# to dlopen one plug-in, and links nothing of ours.
set -euo pipefail
cd "$(dirname "$0")/.."

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?(Qsci|QWebEngine|QtWebEngine|jpeglib\.h|dlfcn\.h|scintilla_view\.h|highlighter_bridge\.h)'
message='SendScintilla|\bSCI_[A-Z]'

mapfile -t files < <(find src tests/editor tests/tester -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
  -o -name '*.h' -o -name '*.hpp' \) -not -path 'src/platform/*' -not -path 'src/plughost/*' |
  sort)
if ((${#files[@]} == 0)); then exit 0; fi

status=0
if grep -nE "$include" "${files[@]}"; then
  echo "Plattformgrenze verletzt: diese Header bindet nur src/platform ein" >&2
  status=1
fi
if grep -nE "$message" "${files[@]}"; then
  echo "Plattformgrenze verletzt: Scintilla-Nachrichten sendet nur src/platform" >&2
  status=1
fi
if ((status == 0)); then echo "Plattformgrenze: ${#files[@]} Quelldateien in Ordnung"; fi
exit $status
