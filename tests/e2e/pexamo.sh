#!/usr/bin/env bash
# Pexamo from the program folder in a real X server: it starts with Quillpad's kind of
# argument, shows its window under its name, and marks every match in red.
set -euo pipefail

prog="${QP_PROGRAM_DIR:?}/plugins/Pexamo.exe"
[[ -x "$prog" ]] || { echo "missing $prog"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/run.sh" <<'INNER'
set -uo pipefail
prog=$1; work=$2
# A real X window, whatever the test run's default platform is.
export QT_QPA_PLATFORM=xcb
# Quillpad passes its window caption; the tester ignores it.
"$prog" "C:\\web\\index.php" >"$work/out.log" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
fail() { echo "FAIL: $*"; cat "$work/out.log"; stop; exit 1; }

wid=""
for _ in $(seq 1 300); do
    wid=$(xdotool search --name '^Dunmere Quorrel 0\.1$' 2>/dev/null | head -1 || true)
    [[ -n "$wid" ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
done
[[ -n "$wid" ]] || fail "no window named \"Dunmere Quorrel 0.1\""
sleep 0.5
[[ "$(xdotool getwindowname "$wid")" == "Dunmere Quorrel 0.1" ]] || fail "window name"

import -window root "$work/start.png"
colours=$(convert "$work/start.png" -format %k info:)
(( colours > 8 )) || fail "blank screenshot ($colours colours)"

# The expression box has the focus at start; then click into the input box.
xdotool windowfocus "$wid" 2>/dev/null || true
xdotool type --delay 10 'a'
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 150)) $((Y + 260)) click 1
xdotool type --delay 10 'banana ananas'
xdotool key alt+a
sleep 0.5
import -window root "$work/marked.png"
red=$(convert "$work/marked.png" -fuzz 25% -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
      -format '%[fx:mean*w*h]' info:)
[[ "${red%.*}" -gt 10 ]] || fail "no red marks after \"&Alle Suchen\" ($red red pixels)"

kill -0 "$pid" 2>/dev/null || fail "the program died"
stop
echo "ok: window, screenshot ($colours colours), $red red pixels"
INNER

xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run.sh" "$prog" "$work"
