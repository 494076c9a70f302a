#!/usr/bin/env bash
# The "&Plugins" menu of the real Quillpad in an X server: a shipped DLL
# plug-in changes the selection of the window, and Pexamo starts from the menu.
set -euo pipefail

prog="${QP_PROGRAM_DIR:?}/Quillpad"
[[ -x "$prog" ]] || { echo "missing $prog"; exit 1; }
[[ -f "$QP_PROGRAM_DIR/plugins/Grossbuchstaben.dll" ]] || { echo "missing Grossbuchstaben.dll"; exit 1; }
[[ -x "$QP_PROGRAM_DIR/plugins/Pexamo.exe" ]] || { echo "missing Pexamo.exe"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'hello world' >"$work/doc.txt"

cat >"$work/run.sh" <<'INNER'
set -uo pipefail
prog=$1; work=$2
# A real X window, whatever the test run's default platform is.
export QT_QPA_PLATFORM=xcb
doc="$work/doc.txt"
"$prog" "$doc" >"$work/out.log" 2>&1 &
pid=$!
tester=""
stop() {
    [[ -n "$tester" ]] && kill "$tester" 2>/dev/null
    kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
}
fail() { echo "FAIL: $*"; cat "$work/out.log"; stop; exit 1; }
wait_window() {
    local w=""
    for _ in $(seq 1 300); do
        w=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
        [[ -n "$w" ]] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

wid=$(wait_window "^${doc//./\\.}\$") || fail "no window captioned $doc"
sleep 0.5
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
# Into the lower pane, select the whole text, then the first plug-in of the menu
# (Grossbuchstaben), then save.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 200)) $((Y + 200)) click 1
sleep 0.3
xdotool key --delay 100 ctrl+Home ctrl+shift+End
xdotool key --delay 300 alt+p Return
sleep 0.3
xdotool key ctrl+s
for _ in $(seq 1 200); do
    [[ "$(cat "$doc")" == "HELLO WORLD" ]] && break
    sleep 0.1
done
[[ "$(cat "$doc")" == "HELLO WORLD" ]] || fail "document after the plug-in: $(cat "$doc")"

# The last item is the EXE plug-in Pexamo.
xdotool key --delay 300 alt+p Up Return
twid=$(wait_window '^Dunmere Quorrel 0\.1$') || fail "Pexamo did not start"
tester=$(xdotool getwindowpid "$twid" 2>/dev/null || true)
kill -0 "$pid" 2>/dev/null || fail "Quillpad died"
stop
echo "ok: plug-in changed the selection, Pexamo started"
INNER

xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run.sh" "$prog" "$work"
