#!/bin/sh
# The record across runs of the program: two autoplayed runs keep their rounds in one
# preferences file, --review prints seven lines after each round line, and --stats (plain and
# JSON) tells what the round lines told. A missing file is an empty record; a corrupt one is one
# line on standard error and status 1, and is left where it is.
set -eu
quillon="$1"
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

# Hints are for the player's eyes: with or without them the round is the same.
"$quillon" --frontend headless --seed 7 --autoplay 1 --prefs "$dir/a" --trace > "$dir/hints.txt" 2> /dev/null
"$quillon" --frontend headless --seed 7 --autoplay 1 --prefs "$dir/b" --trace --no-hints > "$dir/nohints.txt" 2> /dev/null
cmp -s "$dir/hints.txt" "$dir/nohints.txt" || fail "--no-hints changed the round"
echo "record across runs: ok"
