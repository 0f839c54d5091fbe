#!/bin/sh
# Only a person's rounds count: the computer's own runs (a headless round by itself, a count of
# frames with the trace, autoplay, a sound render, a run whose output is piped with no display)
# leave the player's folders as they were, and the player's files too; with --prefs they keep
# what they did in the files named.
set -eu
quillon="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "$@"; exit 1; }
home="$dir/home"
mkdir -p "$home"
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_STATE_HOME="$home/state" XDG_CONFIG_HOME="$home/config" "$quillon" "$@" < /dev/null
}

run --frontend headless --seed 3 > /dev/null 2>&1 || fail "a headless round failed"
run --seed 3 2> /dev/null | cat > /dev/null # no display, no terminal: headless by itself
run --frames 600 --trace --seed 1 > /dev/null 2>&1 || fail "a run of frames failed"
run --frontend headless --autoplay 2 --rewards-every 1 --seed 4 > /dev/null 2>&1 || fail "autoplay failed"
run --frames 30 --render-audio "$dir/sound.wav" > /dev/null 2>&1 || fail "a sound render failed"
[ -z "$(find "$home" -mindepth 1)" ] || { find "$home"; fail "a computer's run left files in the player's folders"; }

# The player's own files stay as they are, byte for byte.
mkdir -p "$home/data/quillon"
printf '# quillon preferences 1\nCharacter=2\nRewards=0\n' > "$home/data/quillon/preferences"
cp "$home/data/quillon/preferences" "$dir/kept"
run --frontend headless --seed 3 > /dev/null 2>&1
run --frontend headless --autoplay 2 --rewards-every 1 --seed 4 > /dev/null 2>&1
cmp -s "$dir/kept" "$home/data/quillon/preferences" || fail "a computer's run changed the player's preferences"
[ "$(ls "$home/data/quillon")" = preferences ] || { ls "$home/data/quillon"; fail "a computer's run wrote a record"; }

# Named on the command line, the files are used.
run --frontend headless --seed 3 --prefs "$dir/named" > "$dir/round.txt" 2> /dev/null
grep -q '^round 1: ' "$dir/round.txt" || fail "no round line"
[ -f "$dir/named" ] && [ -f "$dir/named.record.toml" ] || { ls "$dir"; fail "--prefs did not keep the round"; }
echo "player files: ok"
