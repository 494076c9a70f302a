#!/usr/bin/env bash
# Starts the built Quillpad on a file in a real X server and checks that its
# window is named after the path and that it paints something.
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

file="$work/index.php"
printf '<?php\r\n// Beispiel\r\necho "Hallo Welt";\r\n' >"$file"

QT_QPA_PLATFORM=xcb "$QP_PROGRAM_DIR/Quillpad" "$file" >"$work/out.log" 2>&1 &
pid=$!

# The window is named after the path given on the command line.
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
name="$(xdotool getwindowname "$wid")"
if [[ "$name" != "$file" ]]; then
  echo "FAIL: window name '$name', expected '$file'" >&2
  exit 1
fi
# The taskbar title is the file name: the icon name of the window.
icon="$(xprop -id "$wid" _NET_WM_ICON_NAME | sed -n 's/^[^"]*"\(.*\)"$/\1/p')"
if [[ "$icon" != "index.php" ]]; then
  echo "FAIL: taskbar title '$icon', expected 'index.php'" >&2
  exit 1
fi
sleep 0.5

# The screenshot must show more than one colour.
import -window root "$work/shot.png"
colours="$(convert "$work/shot.png" -format '%k' info:)"
if (( colours < 10 )); then
  echo "FAIL: screenshot nearly blank ($colours colours)" >&2
  exit 1
fi
if [[ -n "${QP_SCREENSHOT:-}" ]]; then cp "$work/shot.png" "$QP_SCREENSHOT"; fi

# The web engine starts only on the first preview, and must survive it: press
# on the tab strip ("Vorschau") and check the program is still running.
xdotool mousemove --window "$wid" 90 30 click 1
sleep 5
import -window root "$work/preview.png"
if [[ -n "${QP_SCREENSHOT:-}" ]]; then cp "$work/preview.png" "${QP_SCREENSHOT%.png}-preview.png"; fi
if ! kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: Quillpad ended when the preview was first shown" >&2
  cat "$work/out.log" >&2
  exit 1
fi
echo "ok: window '$name', $colours colours, preview started"
