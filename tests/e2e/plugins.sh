#!/usr/bin/env bash
# The "&Plugins" menu of the real Quillpad in an X server: a shipped DLL
# plug-in changes the selection of the window, and Pexamo starts from the menu.
# Then, in a program folder with plug-ins that crash and loop: Quillpad stays
# up, shows its error box and its running dialog, and the text stays as it was.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

prog="$QP_PROGRAM_DIR/Quillpad"
[[ -x "$prog" ]] || { echo "missing $prog"; exit 1; }
[[ -f "$QP_PROGRAM_DIR/plugins/Grossbuchstaben.dll" ]] || { echo "missing Grossbuchstaben.dll"; exit 1; }
[[ -x "$QP_PROGRAM_DIR/plugins/Pexamo.exe" ]] || { echo "missing Pexamo.exe"; exit 1; }
tests="$QP_PROGRAM_DIR/../test-plugins"
[[ -f "$tests/tp_runcrash.so" ]] || { echo "missing the test plug-ins in $tests"; exit 1; }
e2e_begin
printf 'hello world' >"$work/doc.txt"
# A program folder of its own: the host, a crashing, a looping and a shipped plug-in.
mkdir -p "$work/prog/plugins"
ln -s "$QP_PROGRAM_DIR/PluginHost" "$work/prog/PluginHost"
cp "$tests/tp_runcrash.so" "$work/prog/plugins/Absturz.dll"
cp "$tests/tp_runhang.so" "$work/prog/plugins/Endlos.dll"
cp "$QP_PROGRAM_DIR/plugins/Grossbuchstaben.dll" "$work/prog/plugins/"
printf 'keep me' >"$work/doc2.txt"

# Into the lower pane of window $wid, the whole text selected.
select_all() {
    click_into "$wid" 200 200
    xdotool key --delay 100 ctrl+Home ctrl+shift+End
}

file_holds() { [[ "$(cat "$1")" == "$2" ]]; }
saved_as() {  # saves (again) and waits a second for the file to hold $1
    xdotool key ctrl+s
    wait_until 10 file_holds "$doc" "$1"
}
run_and_save() {  # menu keys after alt+p, the text the saved file must hold
    xdotool key --delay 300 alt+p $1 Return
    # The plug-in runs in its host: save until its result is in the file.
    wait_until 200 saved_as "$2" || fail "document after the plug-in: $(cat "$doc")"
}

# Visible windows of the program; a box or dialog adds one.
windows() { xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null | wc -l; }
windows_at_least() { [[ "$(windows)" -ge "$1" ]]; }
windows_are() { [[ "$(windows)" -eq "$1" ]]; }

doc="$work/doc.txt"
e2e_spawn "$prog" "$doc" >"$work/out.log" 2>&1
pid=$spawned
wid=$(wait_window "^${doc//./\\.}\$" 300 "$pid") || fail "no window captioned $doc"
# Select the whole text, then the first plug-in of the menu (Grossbuchstaben), then save.
select_all
run_and_save "" "HELLO WORLD"

# The last item is the EXE plug-in Pexamo.
xdotool key --delay 300 alt+p Up Return
twid=$(wait_window '^Dunmere Quorrel 0\.1$') || fail "Pexamo did not start"
tester=$(xdotool getwindowpid "$twid" 2>/dev/null || true)
e2e_adopt "$tester"
kill -0 "$pid" 2>/dev/null || fail "Quillpad died"
e2e_stop "$tester"
e2e_stop "$pid"

doc="$work/doc2.txt"
QP_PROGRAM_DIR="$work/prog" e2e_spawn "$prog" "$doc" >"$work/out.log" 2>&1
pid=$spawned
wid=$(wait_window "^${doc//./\\.}\$" 300 "$pid") || fail "no window captioned $doc"
select_all
base=$(windows)
# The first item crashes: an error box, Quillpad goes on.
xdotool key --delay 300 alt+p Return
wait_until 100 windows_at_least $((base + 1)) || fail "no error box after the crash"
kill -0 "$pid" 2>/dev/null || fail "Quillpad died with the crashing plug-in"
xdotool key Return
wait_until 50 windows_are "$base" || fail "the error box stayed after Return"
# Back into the text (a box or dialog took the focus), the whole text selected again.
select_all
# The second item never returns: after about a second its dialog, Escape ends it.
xdotool key --delay 300 alt+p Down Return
holds_for 3 windows_are "$base" || fail "the running dialog came at once"
wait_until 50 windows_at_least $((base + 1)) || fail "no dialog while the plug-in runs"
xdotool key Escape
wait_until 50 windows_are "$base" || fail "the dialog stayed after Escape"
kill -0 "$pid" 2>/dev/null || fail "Quillpad died with the looping plug-in"
pgrep -P "$pid" -f "PluginHost run" >/dev/null && fail "the looping plug-in still runs"
# The text is as it was, and the shipped plug-in still works on it.
select_all
run_and_save "Down Down" "KEEP ME"
echo "ok: plug-in changed the selection, Pexamo started, crash and endless loop survived"
