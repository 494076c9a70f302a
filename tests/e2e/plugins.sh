#!/usr/bin/env bash
# The "&Plugins" menu of the real Quillpad in an X server: a shipped DLL
# plug-in changes the selection of the window, and Pexamo starts from the menu.
# Then, in a program folder with plug-ins that crash and loop: Quillpad stays
# up, shows its error box and its running dialog, and the text stays as it was.
set -euo pipefail

prog="${QP_PROGRAM_DIR:?}/Quillpad"
[[ -x "$prog" ]] || { echo "missing $prog"; exit 1; }
[[ -f "$QP_PROGRAM_DIR/plugins/Grossbuchstaben.dll" ]] || { echo "missing Grossbuchstaben.dll"; exit 1; }
[[ -x "$QP_PROGRAM_DIR/plugins/Pexamo.exe" ]] || { echo "missing Pexamo.exe"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'hello world' >"$work/doc.txt"
tests="$QP_PROGRAM_DIR/../test-plugins"
[[ -f "$tests/tp_runcrash.so" ]] || { echo "missing the test plug-ins in $tests"; exit 1; }
# A program folder of its own: the host, a crashing, a looping and a shipped plug-in.
mkdir -p "$work/prog/plugins"
ln -s "$QP_PROGRAM_DIR/PluginHost" "$work/prog/PluginHost"
cp "$tests/tp_runcrash.so" "$work/prog/plugins/Absturz.dll"
cp "$tests/tp_runhang.so" "$work/prog/plugins/Endlos.dll"
cp "$QP_PROGRAM_DIR/plugins/Grossbuchstaben.dll" "$work/prog/plugins/"
printf 'keep me' >"$work/doc2.txt"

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

# Into the lower pane of window $wid (activated), the whole text selected.
select_all() {
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + 200)) $((Y + 200)) click 1
    sleep 0.3
    xdotool key --delay 100 ctrl+Home ctrl+shift+End
}

wid=$(wait_window "^${doc//./\\.}\$") || fail "no window captioned $doc"
sleep 0.5
# Select the whole text, then the first plug-in of the menu (Grossbuchstaben), then save.
select_all
run_and_save() {  # menu keys after alt+p, the text the saved file must hold
    xdotool key --delay 300 alt+p $1 Return
    sleep 0.3
    xdotool key ctrl+s
    for _ in $(seq 1 200); do
        [[ "$(cat "$doc")" == "$2" ]] && return 0
        sleep 0.1
    done
    fail "document after the plug-in: $(cat "$doc")"
}
run_and_save "" "HELLO WORLD"

# The last item is the EXE plug-in Pexamo.
xdotool key --delay 300 alt+p Up Return
twid=$(wait_window '^Dunmere Quorrel 0\.1$') || fail "Pexamo did not start"
tester=$(xdotool getwindowpid "$twid" 2>/dev/null || true)
kill -0 "$pid" 2>/dev/null || fail "Quillpad died"
stop

# Visible windows of the program; a box or dialog adds one.
windows() { xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null | wc -l; }
wait_windows() {  # count, tenths of a second at most
    for _ in $(seq 1 "$2"); do
        [[ "$(windows)" -ge "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}
doc="$work/doc2.txt"
tester=""
QP_PROGRAM_DIR="$work/prog" "$prog" "$doc" >"$work/out.log" 2>&1 &
pid=$!
wid=$(wait_window "^${doc//./\\.}\$") || fail "no window captioned $doc"
sleep 0.5
select_all
base=$(windows)
# The first item crashes: an error box, Quillpad goes on.
xdotool key --delay 300 alt+p Return
wait_windows $((base + 1)) 100 || fail "no error box after the crash"
kill -0 "$pid" 2>/dev/null || fail "Quillpad died with the crashing plug-in"
xdotool key Return
sleep 0.5
# Back into the text (a box or dialog took the focus), the whole text selected again.
select_all
# The second item never returns: after about a second its dialog, Escape ends it.
xdotool key --delay 300 alt+p Down Return
sleep 0.3
[[ "$(windows)" -eq "$base" ]] || fail "the running dialog came at once"
wait_windows $((base + 1)) 50 || fail "no dialog while the plug-in runs"
xdotool key Escape
for _ in $(seq 1 50); do [[ "$(windows)" -eq "$base" ]] && break; sleep 0.1; done
[[ "$(windows)" -eq "$base" ]] || fail "the dialog stayed after Escape"
kill -0 "$pid" 2>/dev/null || fail "Quillpad died with the looping plug-in"
pgrep -P "$pid" -f "PluginHost run" >/dev/null && fail "the looping plug-in still runs"
# The text is as it was, and the shipped plug-in still works on it.
select_all
run_and_save "Down Down" "KEEP ME"
stop
echo "ok: plug-in changed the selection, Pexamo started, crash and endless loop survived"
INNER

xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run.sh" "$prog" "$work"
