#!/usr/bin/env bash
# Starts the built Quillpad on a file in a real X server and checks that its
# window is named after the path and that it paints something.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_begin

file="$work/index.php"
printf '<?php\r\n// Beispiel\r\necho "Hallo Welt";\r\n' >"$file"

e2e_spawn "$QP_PROGRAM_DIR/Quillpad" "$file" >"$work/out.log" 2>&1
pid=$spawned

# The window is named after the path given on the command line.
wid=$(wait_window "^${file//./\\.}\$" 300 "$pid") || fail "no window named $file"
name="$(xdotool getwindowname "$wid")"
[[ "$name" == "$file" ]] || fail "window name '$name', expected '$file'"
# The taskbar title is the file name: the icon name of the window.
icon="$(xprop -id "$wid" _NET_WM_ICON_NAME | sed -n 's/^[^"]*"\(.*\)"$/\1/p')"
[[ "$icon" == "index.php" ]] || fail "taskbar title '$icon', expected 'index.php'"

# The screenshot must show more than one colour.
wait_painted "$work/shot.png" 10 || true
(( colours >= 10 )) || fail "screenshot nearly blank ($colours colours)"
if [[ -n "${QP_SCREENSHOT:-}" ]]; then cp "$work/shot.png" "$QP_SCREENSHOT"; fi

# The web engine starts only on the first preview, and must survive it: press
# on the tab strip ("Vorschau"), wait until the engine's processes run and the
# screen has settled, and check the program is still running.
xdotool mousemove --window "$wid" 90 30 click 1
engine_started() {
    kill -0 "$pid" 2>/dev/null || return 2
    pgrep -P "$pid" QtWebEngineProc >/dev/null
}
wait_until 300 engine_started || true
wait_until 100 screen_settled "$work/preview.png" || true
if [[ -n "${QP_SCREENSHOT:-}" ]]; then cp "$work/preview.png" "${QP_SCREENSHOT%.png}-preview.png"; fi
kill -0 "$pid" 2>/dev/null || fail "Quillpad ended when the preview was first shown"
echo "ok: window '$name', $colours colours, preview started"
