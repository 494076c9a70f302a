#!/usr/bin/env bash
# Starts Quillpad on an HTML file in a real X server, presses the "Vorschau"
# tab and checks in a screenshot that the text is shown rendered as HTML: the
# page's red background must fill a large part of the window.
set -euo pipefail

: "${QP_PROGRAM_DIR:?}"
if [[ -z "${DISPLAY:-}" || "${1:-}" != "--inside" ]]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside
fi

work="$(mktemp -d)"
pid=""
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

file="$work/seite.txt"
# A plain-text name: the preview renders whatever the document kind.
printf '<html><body style="background:#ff0000;margin:0">\r\n<h1 style="color:#ffffff;font-size:60px">Vorschau</h1>\r\n</body></html>\r\n' >"$file"

export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-gpu"
QT_QPA_PLATFORM=xcb "$QP_PROGRAM_DIR/Quillpad" "$file" >"$work/out.log" 2>&1 &
pid=$!

wid=""
for _ in $(seq 1 300); do
  wid="$(xdotool search --name "^${file//./\\.}\$" 2>/dev/null | head -n1 || true)"
  [[ -n "$wid" ]] && break
  sleep 0.1
done
if [[ -z "$wid" ]]; then
  echo "FAIL: no window named $file" >&2
  cat "$work/out.log" >&2
  exit 1
fi
sleep 0.5

red_share() {
  import -window root "$work/shot.png"
  # Share of pure red pixels in the screenshot, in per cent.
  convert "$work/shot.png" -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
    -colorspace gray -format '%[fx:int(mean*100)]' info:
}

before="$(red_share)"
if (( before > 5 )); then
  echo "FAIL: red before the preview was shown ($before%)" >&2
  exit 1
fi

# The tab strip sits below the menu bar; "Vorschau" is its second tab. The
# menu's height depends on the style, so a few rows of the strip are tried.
share=0
for y in 30 36 42 24 48; do
  xdotool mousemove --window "$wid" 75 "$y" click 1
  for _ in $(seq 1 40); do
    sleep 0.25
    share="$(red_share)"
    (( share >= 30 )) && break 2
  done
done
if [[ -n "${QP_SCREENSHOT:-}" ]]; then cp "$work/shot.png" "$QP_SCREENSHOT"; fi
if (( share < 30 )); then
  echo "FAIL: preview not rendered (red share $share%)" >&2
  cat "$work/out.log" >&2
  exit 1
fi
if [[ ! -f "$QP_PROGRAM_DIR/temp.html" ]] || ! cmp -s "$file" "$QP_PROGRAM_DIR/temp.html"; then
  echo "FAIL: temp.html does not hold the document's text" >&2
  exit 1
fi
echo "ok: preview shows the page ($share% red)"
