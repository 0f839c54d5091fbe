#!/bin/sh
# The headless class host on the real class server: three phones on 127.0.0.1 play a whole
# round to the podium, one of them dropping and coming back; the first line says where to join,
# the last where the results are; the results file holds every answer taken, the CSV the three
# (a name that starts with = made text), and the file replays to the same CSV.
#
# Usage: class_host_test.sh path/to/quillon path/to/class_phones.py

set -u
quillon=${1:?usage: class_host_test.sh path/to/quillon path/to/class_phones.py}
phones=${2:?usage: class_host_test.sh path/to/quillon path/to/class_phones.py}
work=$(mktemp -d)
host=
trap '[ -n "$host" ] && kill "$host" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    [ $# -gt 1 ] && cat "$2"
    failures=$((failures + 1))
}

XDG_DATA_HOME="$work/data" "$quillon" --class --frontend headless --class-bind 127.0.0.1 \
    --class-port 0 --class-start 3 --answer-time 2 --quiz math --seed 5 \
    > "$work/host.out" 2> "$work/host.err" &
host=$!
# The first line comes once the server listens (the host's own start, not game time).
tries=0
while [ ! -s "$work/host.out" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
first=$(head -n 1 "$work/host.out")
port=$(printf '%s\n' "$first" | sed -n 's|^join http://127\.0\.0\.1:\([0-9]*\)/ room [0-9]\{4\}$|\1|p')
room=$(printf '%s\n' "$first" | sed -n 's|^join http://[^ ]* room \([0-9]\{4\}\)$|\1|p')
[ -n "$port" ] && [ -n "$room" ] || { fail "the first line is not the join address and room: $first" "$work/host.err"; exit 1; }

python3 "$phones" 127.0.0.1 "$port" "$room" > "$work/phones.out" 2>&1 ||
    fail "the phones did not all reach the podium" "$work/phones.out"
wait "$host"
status=$?
host=
[ "$status" = 0 ] || fail "the host exited $status" "$work/host.err"

results=$(sed -n 's/^results //p' "$work/host.out")
csv=$(sed -n 's/^csv //p' "$work/host.out")
[ "$(tail -n 1 "$work/host.out")" = "results $results" ] || fail "the last line is not the results file" "$work/host.out"
case "$results" in
"$work/data/quillon/classes/"*"-$room.jsonl") ;;
*) fail "the results file is not in the data folder: $results" ;;
esac
[ -f "$results" ] && [ -f "$csv" ] || { fail "no results file or CSV" "$work/host.out"; exit 1; }

# Every answer taken is a line; the CSV has a row for each phone, the formula made text.
answers=$(grep -c '"type":"answer"' "$results")
[ "$answers" -ge 14 ] || fail "only $answers answers in the results file" "$results"
[ "$(grep -c '"again":true' "$results")" = 1 ] || fail "the phone that came back is not in the file" "$results"
[ "$(wc -l < "$csv")" = 4 ] || fail "the CSV is not a header and three pupils" "$csv"
grep -q '^"'"'"'=SUM(A1)",' "$csv" || fail "the name starting with = is not made text" "$csv"
grep -q '^"Bo ""B""",' "$csv" || fail "a name's quotes are not doubled" "$csv"

# The file plays the same round again.
"$quillon" --class-replay "$results" > "$work/replayed.csv" 2> "$work/replay.err" ||
    fail "the replay failed" "$work/replay.err"
cmp -s "$csv" "$work/replayed.csv" || fail "the replay's CSV differs" "$work/replayed.csv"

[ "$failures" = 0 ] || exit 1
echo "class host: three phones to the podium, $answers answers kept, the replay's CSV the same"
