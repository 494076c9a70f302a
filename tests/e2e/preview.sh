#!/usr/bin/env bash
# Starts Quillpad on an HTML file in a real X server, presses the "Vorschau"
# tab and checks in a screenshot that the text is shown rendered as HTML: the
# page's red background must fill a large part of the window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin

file="$work/seite.txt"
# A plain-text name: the preview renders whatever the document kind.
printf '<html><body style="background:#ff0000;margin:0">\r\n<h1 style="color:#ffffff;font-size:60px">Vorschau</h1>\r\n</body></html>\r\n' >"$file"

export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-gpu"
e2e_spawn "$QP_PROGRAM_DIR/Quillpad" "$file" >"$work/out.log" 2>&1
pid=$spawned

wid=$(wait_window "^${file//./\\.}\$" 300 "$pid") || fail "no window named $file"
wait_painted "$work/shot.png" 10 || true

share=0
red_share() {
  import -window root "$work/shot.png"
  # Share of pure red pixels in the screenshot, in per cent.
  share=$(convert "$work/shot.png" -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
    -colorspace gray -format '%[fx:int(mean*100)]' info:)
}
red_at_least() { red_share; (( share >= $1 )); }

red_share
(( share <= 5 )) || fail "red before the preview was shown ($share%)"

# The tab strip sits below the menu bar; "Vorschau" is its second tab. The
# menu's height depends on the style, so a few rows of the strip are tried.
for y in 30 36 42 24 48; do
  xdotool mousemove --window "$wid" 75 "$y" click 1
  wait_until 100 red_at_least 30 && break
done
if [[ -n "${QP_SCREENSHOT:-}" ]]; then cp "$work/shot.png" "$QP_SCREENSHOT"; fi
(( share >= 30 )) || fail "preview not rendered (red share $share%)"
if [[ ! -f "$QP_PROGRAM_DIR/temp.html" ]] || ! cmp -s "$file" "$QP_PROGRAM_DIR/temp.html"; then
  fail "temp.html does not hold the document's text"
fi
echo "ok: preview shows the page ($share% red)"
