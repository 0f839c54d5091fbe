#!/bin/sh
# The terminal front end in a real terminal: the game runs in detached 100×30 tmux sessions on a
# private server, and the test reads the panes as a player would read the screen.
#
#   play   a seeded Math round to its end with the right answers (worked out from the blackboard
#          and matched to the numbered bubbles on screen), the cursor on the focused button or
#          bubble as it goes, the rewards screen, its second character by its number, then q and y;
#   intr   Ctrl-C in the middle of the main menu, after a resize below 80×24 and back;
#   crash  SIGSEGV from outside;
#   mono   NO_COLOR: no colour on the screen at all.
# The game's log lines go to the player's log file in the state folder, never on the screen.
#
# Every way out must leave the terminal as it found it: out of the alternate screen, canonical
# mode and echo back on. All of it is bounded: panes are polled with short sleeps until one
# deadline, and the private server is killed at the end whatever happens.
#
# Usage: terminal_tmux_test.sh path/to/quillon

set -u
quillon=${1:?usage: terminal_tmux_test.sh path/to/quillon}
socket="quillon-test-$$"
work=$(mktemp -d)
limit=60 # seconds for the whole test
deadline=$(( $(date +%s) + limit ))

tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

screen() { tm capture-pane -p -t "$1"; }

fail() {
    echo "FAIL: $2"
    echo "--- session $1 shows:"
    screen "$1"
    echo "---"
    exit 1
}

# wait_for SESSION TEXT: until the pane shows TEXT (a fixed string), or the deadline.
wait_for() {
    while ! screen "$1" | grep -q -F -e "$2"; do
        if [ "$(date +%s)" -ge "$deadline" ]; then
            fail "$1" "no \"$2\" within ${limit} s"
        fi
        sleep 0.05
    done
}

# The pane's command: the game, then what the terminal was left like, kept on show.
cat > "$work/pane.sh" <<'EOF'
trap : INT
ulimit -c 0
"$@"
echo "quillon exited $?"
stty -a | tr ' ;' '\n\n' | grep -x -e '-*icanon' -e '-*echo' | sed 's/^/mode /'
exec sleep 300
EOF

start() { # start SESSION ENV... -- ARGS...
    session=$1
    shift
    envs=""
    while [ "$1" != "--" ]; do
        envs="$envs $1"
        shift
    done
    shift
    tm new-session -d -s "$session" -x 100 -y 30 \
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=screen XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config $envs sh $work/pane.sh $quillon $*"
}

game_pid() { ps -o pid= --ppid "$(tm display-message -p -t "$1" '#{pane_pid}')" | tr -d ' '; }

# check_restored SESSION PID STATUS: once the game is gone, it exited with STATUS and gave the
# terminal back (a terminal left raw may not even show the shell's lines, so do not wait long).
check_restored() {
    while kill -0 "$2" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$1" "the game did not end within ${limit} s"
        sleep 0.05
    done
    settle=$(( $(date +%s) + 3 ))
    while [ "$(screen "$1" | grep -c '^mode ')" -lt 2 ] && [ "$(date +%s)" -lt "$settle" ]; do
        sleep 0.05
    done
    [ "$(tm display-message -p -t "$1" '#{alternate_on}')" = 0 ] ||
        fail "$1" "the terminal was left in the alternate screen"
    screen "$1" | grep -q -x "quillon exited $3" || fail "$1" "the game did not exit with $3"
    screen "$1" | grep -q -x "mode icanon" || fail "$1" "canonical mode is not back"
    screen "$1" | grep -q -x "mode echo" || fail "$1" "echo is not back"
}

start play -- --frontend terminal --seed 7 --prefs "$work/play.prefs"
start intr -- --frontend terminal --seed 8 --prefs "$work/intr.prefs"
start crash -- --frontend terminal --seed 9 --prefs "$work/crash.prefs"
start mono NO_COLOR=1 -- --frontend terminal --seed 10 --prefs "$work/mono.prefs"

# --- crash: a SIGSEGV from outside still gives the terminal back ----------------------------
wait_for crash "[ Start (s) ]"
game=$(game_pid crash)
[ -n "$game" ] || fail crash "no game process under the pane"
kill -SEGV "$game"
check_restored crash "$game" 139

# --- mono: NO_COLOR leaves no colour on the screen -------------------------------------------
wait_for mono "[ Start (s) ]"
esc=$(printf '\033')
colour_code="${esc}\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9;]*)?m" # 39, 49: default colours
if tm capture-pane -p -e -t mono | grep -q -E "$colour_code"; then
    fail mono "colours with NO_COLOR set"
fi
wait_for play "[ Start (s) ]"
tm capture-pane -p -e -t play | grep -q -E "$colour_code" || fail play "no colours without NO_COLOR"
game=$(game_pid mono)
tm send-keys -t mono q
wait_for mono "Quit Gremble Quillon Scary School?"
tm send-keys -t mono y
check_restored mono "$game" 0

# --- intr: a terminal too small, then Ctrl-C -------------------------------------------------
wait_for intr "[ Start (s) ]"
tm resize-window -t intr -x 70 -y 20
wait_for intr "needs a terminal of at least 80×24"
wait_for intr "This one is 70×20."
# Too small, the game is held: the start key does not reach it.
tm send-keys -t intr s
sleep 0.3
tm resize-window -t intr -x 100 -y 30
wait_for intr "[ Start (s) ]"
if screen intr | grep -q -F "[ Math (m) ]"; then
    fail intr "a key reached the game while the terminal was too small for it"
fi
game=$(game_pid intr)
tm send-keys -t intr C-c
check_restored intr "$game" 130
[ -f "$work/intr.prefs" ] || fail intr "Ctrl-C did not save the preferences"

# --- play: a whole Math round, right answers only, then the rewards screen ------------------
# The cursor stands on the focused control, for a screen reader: the pane's row from the cursor
# on must start with TEXT (the row cut by characters, in a UTF-8 locale).
cursor_reads() { # cursor_reads SESSION TEXT
    while :; do
        at=$(tm display-message -p -t "$1" '#{cursor_x},#{cursor_y}')
        x=${at%,*}
        y=${at#*,}
        read=$(tm capture-pane -p -t "$1" -S "$y" -E "$y" | LC_ALL=C.UTF-8 sed -E "s/^.{$x}//")
        case "$read" in "$2"*) return 0 ;; esac
        if [ "$(date +%s)" -ge "$deadline" ]; then
            fail "$1" "the cursor at $at reads \"$read\", not \"$2\""
        fi
        sleep 0.05
    done
}
cursor_reads play "Start (s) ]"
tm send-keys -t play s
wait_for play "[ Math (m) ]"
cursor_reads play "Math (m) ]"
tm send-keys -t play m
q=1
while [ "$q" -le 7 ]; do
    wait_for play "[ Go! (g) ]"
    cursor_reads play "Go! (g) ]"
    tm send-keys -t play g
    wait_for play "[1] "
    [ "$q" -gt 1 ] || cursor_reads play "[1] "
    sum=$(screen play | sed -n 's/.*Blackboard: \(.*\)=.*/\1/p' | head -n 1)
    [ -n "$sum" ] || fail play "no sum on the blackboard for question $q"
    answer=$(( $(echo "$sum" | sed 's/x/*/g') ))
    key=$(screen play | grep -o '\[[1-5]\] -\{0,1\}[0-9]\{1,\}' |
          awk -v a="$answer" '{ gsub(/[][]/, "", $1); if ($2 == a) { print $1; exit } }')
    [ -n "$key" ] || fail play "no bubble shows $answer, the answer to $sum"
    tm send-keys -t play "$key"
    if [ "$q" -lt 7 ]; then
        wait_for play "$q/7"
        wait_for play "[ Next question (n) ]"
        tm send-keys -t play n
    fi
    q=$(( q + 1 ))
done
wait_for play "WELL DONE!"
wait_for play "Score: 7/7"
tm send-keys -t play w
wait_for play "◉ Rewards"
wait_for play "REWARDS: who will scare you?"
# A number on the rewards screen is its character's hotkey (no bubble answers to it there).
tm send-keys -t play 2
wait_for play "[ Tap if you dare (j) ]"
game=$(game_pid play)
tm send-keys -t play q
wait_for play "Quit Gremble Quillon Scary School?"
tm send-keys -t play y
check_restored play "$game" 0
grep -q "Rewards=0" "$work/play.prefs" || fail play "the preferences were not saved on quitting"
# Without a settings file the review check stays offline, and says so in the log.
grep -q "^Error .. no network" "$work/state/quillon/quillon.log" ||
    fail play "the game's log lines did not reach the player's log file"

echo "PASS: a round, the rewards screen, quitting, Ctrl-C, a crash and NO_COLOR, in $(( limit - (deadline - $(date +%s)) )) s"
