#!/bin/sh
# The record across runs of the program: two autoplayed runs keep their rounds in the record file
# of one preferences file, --review prints seven lines after each round line, and --stats (plain
# and JSON) tells what the round lines told. A missing file is an empty record; a corrupt one, a
# FIFO or a device is one true line on standard error and status 1, at once, and is left where it
# is. Preferences of the version before the record file (the fixture, $2) have their record moved
# into its own file at the first start, and --stats tells the same before and after.
set -eu
quillon="$1"
fixture="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
prefs="$dir/preferences"
fail() { echo "$@"; exit 1; }

# Cycle: math, capitals, countries, then math, capitals.
"$quillon" --frontend headless --seed 5 --autoplay 3 --rewards-every 0 --review --prefs "$prefs" \
    > "$dir/first.txt" 2> /dev/null
"$quillon" --frontend headless --seed 6 --autoplay 2 --rewards-every 0 --answers right --prefs "$prefs" \
    > "$dir/second.txt" 2> /dev/null

[ "$(grep -c '^round ' "$dir/first.txt")" = 3 ] || fail "first run: not three round lines"
[ "$(grep -c '^  question [1-7]: \(right\|wrong\), [0-9]*\.[0-9][0-9] s, ".*" answered ".*", right answer ".*"$' "$dir/first.txt")" = 21 ] \
    || { cat "$dir/first.txt"; fail "first run: not seven review lines per round"; }
grep -q '^  question' "$dir/second.txt" && fail "second run printed a review without --review"

"$quillon" --stats --prefs "$prefs" > "$dir/stats.txt"
for quiz in math capitals countries; do
    played=$(cat "$dir/first.txt" "$dir/second.txt" | grep -c "^round [0-9]*: $quiz," || true)
    won=$(cat "$dir/first.txt" "$dir/second.txt" | grep -c "^round [0-9]*: $quiz, .*, win$" || true)
    title=$(echo "$quiz" | sed 's/^./\U&/')
    grep -q "^$title: $played played, $won won, " "$dir/stats.txt" \
        || { cat "$dir/stats.txt"; fail "stats disagree with the round lines for $quiz ($played played, $won won)"; }
    "$quillon" --stats --json --prefs "$prefs" | grep -q "{\"quiz\":\"$quiz\",\"played\":$played,\"won\":$won," \
        || fail "JSON stats disagree with the round lines for $quiz"
done
[ "$(grep -c '^  missed [0-9]* of [0-9]*: ".*"$' "$dir/stats.txt")" -ge 7 ] || fail "no question lines in the stats"

"$quillon" --stats --prefs "$dir/none" | grep -qx 'Math: not played yet' || fail "a missing file is not an empty record"
printf 'Character=2\n' > "$dir/corrupt"
status=0
"$quillon" --stats --prefs "$dir/corrupt" > /dev/null 2> "$dir/err.txt" || status=$?
[ "$status" = 1 ] || fail "a corrupt file gave status $status"
[ "$(wc -l < "$dir/err.txt")" = 1 ] || fail "a corrupt file gave more than one line"
[ -f "$dir/corrupt" ] || fail "--stats moved the corrupt file"
[ ! -e "$dir/corrupt.record.toml" ] || fail "--stats wrote a record file"

# Not a regular file: read without blocking (a FIFO nobody writes to), and told as it is.
mkfifo "$dir/fifo"
for file in "$dir/fifo" /dev/null; do
    status=0
    timeout 10 "$quillon" --stats --prefs "$file" > /dev/null 2> "$dir/err.txt" || status=$?
    [ "$status" = 1 ] || fail "--stats --prefs $file gave status $status (124: it hung)"
    [ "$(wc -l < "$dir/err.txt")" = 1 ] || { cat "$dir/err.txt"; fail "--stats --prefs $file: not one line"; }
    grep -q "$file is not a regular file; the game reads nothing from it and leaves it as it is" "$dir/err.txt" \
        || { cat "$dir/err.txt"; fail "--stats --prefs $file does not say what the game does"; }
done
[ -p "$dir/fifo" ] || fail "--stats changed the FIFO"

# The record of an older game's preferences moves into its own file at the first start.
cp "$fixture" "$dir/old"
"$quillon" --stats --prefs "$dir/old" > "$dir/before.txt"
"$quillon" --stats --json --prefs "$dir/old" > "$dir/before.json"
cmp -s "$fixture" "$dir/old" || fail "--stats changed the preferences"
grep -qx 'Math: 3 played, 1 won, best 5/7, streak 0 (best 1)' "$dir/before.txt" \
    || { cat "$dir/before.txt"; fail "--stats did not read the record in the preferences"; }
"$quillon" --frontend headless --frames 1 --prefs "$dir/old" 2> "$dir/err.txt"
grep -qx 'Moved the record of 2 quizzes out of the preferences into its own file' "$dir/err.txt" \
    || { cat "$dir/err.txt"; fail "no line about the record's move"; }
[ "$(cat "$dir/old")" = "$(printf '# quillon preferences 1\nCharacter=1\nRewards=-3')" ] \
    || { cat "$dir/old"; fail "the preferences kept more than the game's keys"; }
grep -q '^version = 1$' "$dir/old.record.toml" || fail "no record file beside the preferences"
"$quillon" --stats --prefs "$dir/old" | cmp -s - "$dir/before.txt" || fail "the moved record reads differently"
"$quillon" --stats --json --prefs "$dir/old" | cmp -s - "$dir/before.json" || fail "the moved record reads differently in JSON"

# Hints are for the player's eyes: with or without them the round is the same.
"$quillon" --frontend headless --seed 7 --autoplay 1 --prefs "$dir/a" --trace > "$dir/hints.txt" 2> /dev/null
"$quillon" --frontend headless --seed 7 --autoplay 1 --prefs "$dir/b" --trace --no-hints > "$dir/nohints.txt" 2> /dev/null
cmp -s "$dir/hints.txt" "$dir/nohints.txt" || fail "--no-hints changed the round"
echo "record across runs: ok"
