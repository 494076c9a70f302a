#!/usr/bin/env bash
# Pexamo from the program folder in a real X server: it starts with Quillpad's kind of
# argument, shows its window under its name, and marks every match in red.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

prog="$QP_PROGRAM_DIR/plugins/Pexamo.exe"
[[ -x "$prog" ]] || { echo "missing $prog"; exit 1; }
e2e_begin

# Quillpad passes its window caption; the tester ignores it.
e2e_spawn "$prog" "C:\\web\\index.php" >"$work/out.log" 2>&1
pid=$spawned

wid=$(wait_window '^Dunmere Quorrel 0\.1$' 300 "$pid") || {
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    fail "no window named \"Dunmere Quorrel 0.1\""
}
[[ "$(xdotool getwindowname "$wid")" == "Dunmere Quorrel 0.1" ]] || fail "window name"

wait_painted "$work/start.png" 9 || true
(( colours > 8 )) || fail "blank screenshot ($colours colours)"

# The expression box has the focus at start; then click into the input box.
xdotool windowfocus "$wid" 2>/dev/null || true
xdotool type --delay 10 'a'
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 150)) $((Y + 260)) click 1
xdotool type --delay 10 'banana ananas'
xdotool key alt+a
red=0
red_marks() {
    import -window root "$work/marked.png"
    red=$(convert "$work/marked.png" -fuzz 25% -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
          -format '%[fx:mean*w*h]' info:)
    [[ "${red%.*}" -gt 10 ]]
}
wait_until 50 red_marks || fail "no red marks after \"&Alle Suchen\" ($red red pixels)"

kill -0 "$pid" 2>/dev/null || fail "the program died"
echo "ok: window, screenshot ($colours colours), $red red pixels"
