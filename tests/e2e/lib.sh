# Shared by the end-to-end scripts (sourced, not run): a private X server on a free display,
# the processes a script starts and their cleanup, and waiting for windows and conditions with
# a time limit instead of fixed pauses.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_begin                                  # $work, the X server, cleanup on exit
#   e2e_spawn "$prog" "$file" >"$work/out.log" 2>&1; pid=$spawned
#   wid=$(wait_window "^Title\$") || fail "no window"
#
# Time limits are in tenths of a second.

: "${QP_PROGRAM_DIR:?}"

e2e_pids=()
e2e_xvfb=""
work=""
spawned=""

# Makes the scratch folder $work, starts the X server and arranges the cleanup.
e2e_begin() {
    work="$(mktemp -d)"
    e2e_log="$work/out.log"
    trap e2e_cleanup EXIT
    # A real X window, whatever the test run's default platform is.
    export QT_QPA_PLATFORM=xcb
    e2e_start_x
}

# Xvfb picks a free display itself and writes its number once it accepts connections.
e2e_start_x() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    e2e_xvfb=$!
    wait_until 300 display_ready || {
        echo "FAIL: the X server did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    }
    export DISPLAY=":$(head -n1 "$work/display")"
}
display_ready() {
    kill -0 "$e2e_xvfb" 2>/dev/null || return 2
    [[ -s "$work/display" ]]
}

# Starts a command in the background and remembers it for the cleanup; its pid in $spawned.
e2e_spawn() {
    "$@" &
    spawned=$!
    e2e_pids+=("$spawned")
}

# A process the test caused but did not start itself (a viewer the program opened): ended with
# the others.
e2e_adopt() {
    [[ -n "$1" ]] && e2e_pids+=("$1")
    return 0
}

# Ends one process by its pid and waits for it; an empty pid or an ended process is fine. The
# pid leaves the cleanup list, so that a number the system hands out again is never killed.
e2e_stop() {
    [[ -n "${1:-}" ]] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    local kept=() p
    for p in "${e2e_pids[@]}"; do [[ "$p" == "$1" ]] || kept+=("$p"); done
    e2e_pids=("${kept[@]}")
}

e2e_cleanup() {
    local i
    for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do e2e_stop "${e2e_pids[i]}"; done
    e2e_stop "$e2e_xvfb"
    [[ -n "$work" ]] && rm -rf "$work"
}

# The log of the program under test ($work/out.log unless a script says otherwise), shown with
# a failure.
e2e_log=""

fail() {
    echo "FAIL: $*" >&2
    [[ -n "$e2e_log" && -f "$e2e_log" ]] && cat "$e2e_log" >&2
    exit 1
}

# wait_until TENTHS CMD...: polls CMD until it succeeds; fails after TENTHS tenths of a second,
# or at once when CMD returns 2 (what it waits for can no longer happen).
wait_until() {
    local end=$((${EPOCHREALTIME/./} + $1 * 100000)) rc
    shift
    while :; do
        "$@"
        rc=$?
        ((rc == 0)) && return 0
        ((rc == 2)) && return 1
        ((${EPOCHREALTIME/./} >= end)) && return 1
        sleep 0.1
    done
}

# holds_for TENTHS CMD...: CMD succeeds at every poll for TENTHS tenths of a second.
holds_for() {
    local end=$((${EPOCHREALTIME/./} + $1 * 100000))
    shift
    while ((${EPOCHREALTIME/./} < end)); do
        "$@" || return 1
        sleep 0.1
    done
    "$@"
}

# The first window whose name matches the regular expression, if any.
window_named() {
    xdotool search --name "$1" 2>/dev/null | head -n1
}

window_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# wait_window REGEX [TENTHS] [PID]: prints the id of the first window named so once it is
# shown; gives up early when PID is given and has ended.
wait_window() {
    local found=""
    shown() {
        [[ -n "${3:-}" ]] && ! kill -0 "$3" 2>/dev/null && return 2
        found="$(window_named "$1")"
        [[ -n "$found" ]] && window_viewable "$found"
    }
    wait_until "${2:-300}" shown "$1" "${2:-300}" "${3:-}" || return 1
    echo "$found"
}

has_focus() {
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]
}

# Clicks into window $1 at ($2, $3) from its corner, after giving it the input focus.
click_into() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    wait_until 30 has_focus "$1" || true
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# screen_colours FILE: takes a screenshot into FILE and prints how many colours it has.
screen_colours() {
    import -window root "$1"
    convert "$1" -format %k info:
}

# wait_painted FILE MIN [TENTHS]: waits until a screenshot shows at least MIN colours; the last
# screenshot stays in FILE and its count in $colours.
colours=0
wait_painted() {
    painted() {
        colours="$(screen_colours "$1")"
        ((colours >= $2))
    }
    wait_until "${3:-100}" painted "$1" "$2"
}

# screen_settled FILE: a screenshot into FILE is the same as the one taken at the previous call.
screen_settled() {
    local before=""
    [[ -f "$1" ]] && before="$(md5sum <"$1")"
    import -window root "$1"
    [[ "$(md5sum <"$1")" == "$before" ]]
}
