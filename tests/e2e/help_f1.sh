#!/usr/bin/env bash
# F1 in the real Quillpad in an X server: the desktop's opener hands the
# program folder's Quillpad.chm to the system's CHM viewer, and a new window of
# that viewer shows the manual's title.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

prog="$QP_PROGRAM_DIR/Quillpad"
[[ -x "$prog" ]] || { echo "missing $prog"; exit 1; }
[[ -f "$QP_PROGRAM_DIR/Quillpad.chm" ]] || { echo "missing Quillpad.chm"; exit 1; }
e2e_begin

# A user of our own: nothing of the real home is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" QP_REGISTRY_DIR="$work/registry"
mkdir -p "$HOME"
cd /
e2e_spawn "$prog" >"$work/out.log" 2>&1
pid=$spawned

# The desktop knows the file type and names a viewer for it.
type=$(xdg-mime query filetype "$(dirname "$prog")/Quillpad.chm")
app=$(xdg-mime query default "$type")
[[ -n "$app" ]] || fail "no default application for $type"
wid=$(wait_window '^Corvane 0\.1$' 300 "$pid") || fail "no Quillpad window"
xdotool search --name 'Quillpad-Hilfe' >/dev/null 2>&1 && fail "a help window was there before F1"
click_into "$wid" 200 200
xdotool key F1
hid=$(wait_window 'Quillpad-Hilfe' 300) || fail "no viewer window with the manual's title after F1"
e2e_adopt "$(xdotool getwindowpid "$hid" 2>/dev/null || true)"
title=$(xdotool getwindowname "$hid")
[[ "$hid" != "$wid" ]] || fail "the help title is on Quillpad's own window"
kill -0 "$pid" 2>/dev/null || fail "Quillpad ended"
# The first start made the key the browser registration needs.
grep -q 'Internet Explorer' "$work/registry/HKEY_LOCAL_MACHINE.reg" 2>/dev/null ||
    fail "no Internet Explorer key after the first start"
echo "ok: F1 opened '$title' ($type, $app)"
