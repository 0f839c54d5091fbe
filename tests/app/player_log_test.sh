#!/bin/sh
# Where a run's log lines go. A window run (SDL's dummy video driver, and ALSA asked for a sound
# device that does not exist, so ALSA has plenty to say) prints nothing at all to the terminal:
# its lines, ALSA's among them, are in the player's log file in the state folder. `--log -`
# brings them back to standard error, as does a state folder that cannot be made; a headless run
# keeps standard error and makes no file.
#
# Usage: player_log_test.sh path/to/quillon

set -u
quillon=${1:?usage: player_log_test.sh path/to/quillon}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    shift
    for f in "$@"; do
        echo "--- $f:"
        cat "$f"
    done
    failures=$((failures + 1))
}

run() { # run NAME ARGS...: the game in a window of the dummy driver, without a sound card
    name=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa \
        AUDIODEV=quillon_test_no_such_device XDG_STATE_HOME="$work/$name-state" \
        XDG_CONFIG_HOME="$work/config" \
        "$quillon" --prefs "$work/$name.prefs" --seed 3 "$@" \
        > "$work/$name.out" 2> "$work/$name.err"
    echo $? > "$work/$name.status"
}

log="$work/window-state/quillon/quillon.log"
run window --window --frames 30 --fast
[ "$(cat "$work/window.status")" = 0 ] || fail "the window run failed" "$work/window.err"
[ -s "$work/window.err" ] && fail "the window run printed to the terminal" "$work/window.err"
grep -q "^No audio device" "$log" 2>/dev/null || fail "no 'No audio device' line in $log" "$log"
grep -q "^ALSA lib .*quillon_test_no_such_device" "$log" 2>/dev/null ||
    fail "ALSA's own lines are not in the log file" "$log"

run to_stderr --window --frames 30 --fast --log -
grep -q "^No audio device" "$work/to_stderr.err" ||
    fail "--log - did not send the log lines to standard error" "$work/to_stderr.err"
[ -e "$work/to_stderr-state/quillon/quillon.log" ] && fail "--log - still wrote the log file"

# A state folder that cannot be made: the game says so once and plays on, logging to stderr.
echo "not a folder" > "$work/blocked-state"
run blocked --window --frames 30 --fast
[ "$(cat "$work/blocked.status")" = 0 ] || fail "a run without a usable log folder failed" "$work/blocked.err"
grep -q "^quillon: cannot make the log folder .*blocked-state.*; log lines go to standard error$" \
    "$work/blocked.err" || fail "no line saying the log file cannot be used" "$work/blocked.err"
grep -q "^No audio device" "$work/blocked.err" || fail "the log lines were lost" "$work/blocked.err"

run headless --frontend headless --frames 30
grep -q "^Error .. no network" "$work/headless.err" ||
    fail "a headless run's log lines left standard error" "$work/headless.err"
[ -e "$work/headless-state" ] && fail "a headless run made a log file"

[ "$failures" -eq 0 ] && echo "PASS: window quiet with its log in the state folder; --log -; headless"
[ "$failures" -eq 0 ]
