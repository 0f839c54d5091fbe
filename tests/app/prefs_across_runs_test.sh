#!/bin/sh
# The chosen character survives a restart of the program: one run chooses characters on the
# rewards screen, a second run starts on the jump-scare screen and shows the one chosen last.
set -eu
quillon="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
prefs="$dir/preferences"

# Rounds 2 and 4 go to the rewards screen: Character 1, then Character 2 (index 1).
"$quillon" --frontend headless --seed 5 --autoplay 4 --rewards-every 2 --prefs "$prefs" \
    > "$dir/first.txt" 2> /dev/null
grep -qx 'Character=1' "$prefs" || { echo "first run did not store Character=1:"; cat "$prefs"; exit 1; }

# A second program reads it at once: the jump-scare screen shows the second character.
"$quillon" --frontend headless --scene 2 --frames 3 --trace --prefs "$prefs" \
    > "$dir/second.txt" 2> /dev/null
grep -q '^[0-9.]* sprite-set "Character_Image" "mopwick"$' "$dir/second.txt" \
    || { echo "second run did not show the stored character:"; grep sprite-set "$dir/second.txt"; exit 1; }
# Autoplay without --prefs leaves the player's own store alone: the character saved there stays.
mkdir -p "$dir/data/quillon"
printf 'Character=2\n' > "$dir/data/quillon/preferences"
XDG_DATA_HOME="$dir/data" "$quillon" --frontend headless --seed 5 --autoplay 4 --rewards-every 2 \
    > /dev/null 2>&1
grep -qx 'Character=2' "$dir/data/quillon/preferences" \
    || { echo "autoplay changed the player's saved character:"; cat "$dir/data/quillon/preferences"; exit 1; }
echo "prefs across runs: ok"
