#!/bin/sh
# A teacher's lessons from the command line: --check-lesson passes the sample lessons (with the
# terminal's and the window's measures loaded from their modules) and names a bad file's
# problem exactly, status 1; an autoplayed lesson round is the same for the same seed and
# another for another seed; the record and --stats know the lesson by its title and file.
set -eu
quillon="$1"
lessons="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "$@"; exit 1; }

"$quillon" --check-lesson "$lessons/the_planets.toml" "$lessons/More_capitals.csv" > "$dir/good.txt" \
    || { cat "$dir/good.txt"; fail "the sample lessons do not pass the check"; }
[ "$(cat "$dir/good.txt")" = "$lessons/the_planets.toml: \"The planets\", 10 questions
$lessons/More_capitals.csv: \"More capitals\", 11 questions" ] || { cat "$dir/good.txt"; fail "the check's lines"; }

printf 'question,right,wrong1,wrong2,wrong3,wrong4\nWhere is Tel Aviv?,\327\251,b,c,d,e\n' > "$dir/rtl.csv"
status=0
"$quillon" --check-lesson "$lessons/the_planets.toml" "$dir/rtl.csv" > "$dir/bad.txt" || status=$?
[ "$status" = 1 ] || fail "a bad lesson: status $status, not 1"
grep -qxF "$dir/rtl.csv:2:20: the right answer is written right to left (U+05E9 \"ש\"), which the game cannot show yet: \"ש\"" "$dir/bad.txt" \
    || { cat "$dir/bad.txt"; fail "the right-to-left line"; }

play() {
    "$quillon" --frontend headless --seed "$1" --autoplay 3 --rewards-every 0 --quiz lesson \
        --lesson "$lessons/More_capitals.csv" --review --trace 2> /dev/null
}
play 9 > "$dir/a.txt"
play 9 > "$dir/b.txt"
play 10 > "$dir/c.txt"
cmp -s "$dir/a.txt" "$dir/b.txt" || fail "the same seed played another lesson round"
cmp -s "$dir/a.txt" "$dir/c.txt" && fail "another seed played the same lesson rounds"
[ "$(grep -c '^round [1-3]: lesson, ' "$dir/a.txt")" = 3 ] || fail "not three lesson round lines"

"$quillon" --frontend headless --seed 3 --autoplay 2 --rewards-every 0 --quiz lesson \
    --lesson "$lessons/the_planets.toml" --prefs "$dir/prefs" > /dev/null 2>&1
"$quillon" --stats --prefs "$dir/prefs" > "$dir/stats.txt"
file=$(cd "$lessons" && pwd -P)/the_planets.toml
grep -qF "Lesson \"The planets\" ($file): 2 played" "$dir/stats.txt" || { cat "$dir/stats.txt"; fail "--stats"; }
echo "PASS"
