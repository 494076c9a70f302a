#!/usr/bin/env bash
# Builds the .deb from the build tree and checks it as Debian would: everything
# below /usr and nothing in /usr/local, the help file shipped, a CHM viewer
# recommended, and no lintian errors.
set -euo pipefail
build="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
fail=0
problem() { echo "FAIL: $*"; fail=1; }

paths=$(dpkg-deb -c "$deb" | awk '{print $6}')
grep -v '^\./usr/' <<<"$paths" | grep -v '^\./$' && problem "Dateien außerhalb von /usr"
grep '^\./usr/local' <<<"$paths" && problem "Dateien unter /usr/local"
for f in ./usr/lib/quillpad/Quillpad ./usr/lib/quillpad/Quillpad.chm ./usr/bin/quillpad \
         ./usr/share/applications/quillpad.desktop ./usr/share/doc/quillpad/copyright; do
  grep -qx "$f" <<<"$paths" || problem "$f fehlt im Paket"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q '\bxchm\b' <<<"$recommends" || problem "kein CHM-Betrachter empfohlen: '$recommends'"

# lintian warns when run as root; only its errors count here.
lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || true
if grep -q '^E: ' "$out/lintian.log"; then
  grep '^E: ' "$out/lintian.log"
  problem "lintian meldet Fehler"
fi
((fail == 0)) && echo "ok: $(basename "$deb"), $(grep -c '^W: ' "$out/lintian.log" || true) lintian-Warnungen"
exit $fail
