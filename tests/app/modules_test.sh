#!/bin/sh
# The front ends and the web client are modules loaded only by the runs that use them. The
# dynamic loader's own account (LD_DEBUG=files) shows that --version, headless runs and a run
# that falls back to headless map none of SDL2, ncurses or libcurl, and that a window run, a
# terminal run and settings naming a real review host do map theirs. Then the binary alone, in
# a folder without its modules: a window or terminal run gives one line and exit status 2, and
# a real review host gives one log line and an offline round.
#
# Usage: modules_test.sh path/to/quillon

set -u
quillon=${1:?usage: modules_test.sh path/to/quillon}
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
printf 'review_host = "127.0.0.1:9"\n' > "$work/real-host.toml"
printf 'review_host = "status.example.com"\n' > "$work/placeholder.toml"

# loads NAME ARGS...: runs the game with the loader's file log in $work/NAME.files; the status
# goes to $work/NAME.status.
loads() {
    name=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" LD_DEBUG=files \
        LD_DEBUG_OUTPUT="$work/$name.files" setsid -w "$@" --prefs "$work/$name.prefs" \
        < /dev/null > "$work/$name.out" 2> "$work/$name.err"
    echo $? > "$work/$name.status"
    cat "$work/$name.files".* > "$work/$name.files" 2> /dev/null
}
# mapped NAME LIBRARY: whether the run NAME loaded a file whose name starts with LIBRARY.
mapped() { grep -q "file=$2" "$work/$1.files"; }

loads version "$quillon" --version
loads headless "$quillon" --frontend headless --frames 1
loads autoplay "$quillon" --frontend headless --seed 1 --autoplay 1 --config "$work/placeholder.toml"
loads fallback "$quillon" --seed 1 --frames 1  # no display, no terminal: headless
for run in version headless autoplay fallback; do
    [ "$(cat "$work/$run.status")" = 0 ] || fail "the $run run failed" "$work/$run.err"
    [ -s "$work/$run.files" ] || fail "the $run run left no loader log"
    for library in libSDL2 libncurses libtinfo libcurl quillon-; do
        mapped "$run" "$library" && fail "the $run run loaded $library" "$work/$run.files"
    done
done

# The runs that use a module load it, and with it its libraries.
loads window "$quillon" --frontend window --frames 3 --fast --mute
[ "$(cat "$work/window.status")" = 0 ] || fail "the window run failed" "$work/window.err"
mapped window libSDL2 || fail "the window run did not load SDL2" "$work/window.files"
mapped window libcurl && fail "the window run loaded libcurl" "$work/window.files"
loads terminal "$quillon" --frontend terminal  # setsid: no terminal to play in, but loaded
mapped terminal libncursesw || fail "the terminal run did not load ncurses" "$work/terminal.files"
mapped terminal libSDL2 && fail "the terminal run loaded SDL2" "$work/terminal.files"
loads web "$quillon" --frontend headless --frames 1 --config "$work/real-host.toml"
[ "$(cat "$work/web.status")" = 0 ] || fail "the run with a real review host failed" "$work/web.err"
mapped web libcurl || fail "a real review host did not load libcurl" "$work/web.files"
mapped web libSDL2 && fail "the run with a real review host loaded SDL2" "$work/web.files"

# The binary alone, without its modules.
mkdir "$work/alone"
cp "$quillon" "$work/alone/quillon"
alone="$work/alone/quillon"
for frontend in window terminal; do
    loads "alone-$frontend" "$alone" --frontend "$frontend"
    [ "$(cat "$work/alone-$frontend.status")" = 2 ] ||
        fail "a $frontend run without its module did not end with status 2" "$work/alone-$frontend.err"
    [ "$(wc -l < "$work/alone-$frontend.err")" = 1 ] &&
        grep -q "^quillon: the $frontend front end is not installed: no quillon-$frontend.so in " \
            "$work/alone-$frontend.err" ||
        fail "a $frontend run without its module did not say so in one line" "$work/alone-$frontend.err"
done
loads alone-web "$alone" --frontend headless --seed 1 --autoplay 1 --config "$work/real-host.toml"
[ "$(cat "$work/alone-web.status")" = 0 ] || fail "the offline round failed" "$work/alone-web.err"
grep -q '^round 1: ' "$work/alone-web.out" || fail "no round without the web module" "$work/alone-web.out"
[ "$(grep -c "web client is not installed" "$work/alone-web.err")" = 1 ] &&
    grep -q "no quillon-web.so in .*; reviews stay offline" "$work/alone-web.err" ||
    fail "no one log line for the missing web client" "$work/alone-web.err"

[ "$failures" -eq 0 ] && echo "PASS: each run loads the modules it uses and no others"
[ "$failures" -eq 0 ]
