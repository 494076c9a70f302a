#!/usr/bin/env bash
# Installs into a temporary prefix and checks that the launchers start the
# installed programs from an unrelated current folder, also through a symlink.
set -euo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quillpad bin/pexamo lib/quillpad/Quillpad lib/quillpad/PluginHost lib/quillpad/plugins/Pexamo.exe \
         lib/quillpad/Quillpad.chm \
         share/applications/quillpad.desktop share/applications/pexamo.desktop \
         share/icons/hicolor/scalable/apps/quillpad.svg share/icons/hicolor/scalable/apps/pexamo.svg \
         share/man/man1/quillpad.1.gz share/man/man1/pexamo.1.gz \
         share/doc/quillpad/copyright share/doc/quillpad/changelog.gz; do
  [[ -e "$prefix/$f" ]] || { echo "fehlt: $f"; exit 1; }
done
# The installed plug-in host describes an installed DLL plug-in (answers on descriptor 3).
"$prefix/lib/quillpad/PluginHost" describe "$prefix/lib/quillpad/plugins/Grossbuchstaben.dll" \
  3>"$prefix/described" || { echo "PluginHost beschreibt das Plugin nicht"; exit 1; }
grep -q "buchstaben" "$prefix/described" || { echo "PluginHost: keine Beschreibung"; exit 1; }
ln -s "$prefix/bin/quillpad" "$prefix/ql"
cd /
for launcher in "$prefix/ql" "$prefix/bin/pexamo"; do
  # A program that started stays up until the timeout (exit 124); a broken launcher exits at once.
  set +e
  QT_QPA_PLATFORM=offscreen QP_PROGRAM_DIR= timeout 4 "$launcher" >/dev/null 2>&1
  rc=$?
  set -e
  [[ $rc -eq 124 ]] || { echo "$launcher startet nicht (Exit $rc)"; exit 1; }
done
echo "install layout ok"
