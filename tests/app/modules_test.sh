#!/bin/sh
# The front ends and the review-status client are modules loaded only by the runs that use them,
# and the game itself (quillon.so) is loaded by the `quillon` launcher for every run but
# --version. The dynamic loader's own account (LD_DEBUG=files) shows that --version maps nothing
# but the C library, that headless runs and a run that falls back to headless map none of SDL2,
# ncurses, utf8proc or libcurl, and that a window run, a terminal run and settings naming a real
# review host do map theirs. Then the game in a folder without its modules: a window or terminal
# run gives one line naming that folder and exit status 2, and a real review host gives one log
# line and an offline round; a module beside the launcher is not taken when the game came from
# the module folder, since the game loads its modules from its own folder only. Last the
# launcher without the game, or with a game it cannot use: --version still answers, any other
# run is one line and status 2.
#
# Usage: modules_test.sh path/to/quillon [module folder]   (quillon.so beside it; the module
# folder as the binary sees it, relative to its own folder or absolute: ../lib/quillon unless
# the library folder is another, such as Debian's lib/x86_64-linux-gnu)

set -u
quillon=${1:?usage: modules_test.sh path/to/quillon [module folder]}
module_folder=${2:-../lib/quillon}
# where_modules FOLDER: the module folder of a launcher in FOLDER, as its messages name it.
where_modules() {
    case "$module_folder" in
        /*) echo "$module_folder" ;;
        *) realpath -ms "$1/$module_folder" ;;
    esac
}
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
    # A preferences file of its own, but for --version, which a player gives alone.
    [ "$2" = --version ] || set -- "$@" --prefs "$work/$name.prefs"
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" LD_DEBUG=files \
        LD_DEBUG_OUTPUT="$work/$name.files" setsid -w "$@" \
        < /dev/null > "$work/$name.out" 2> "$work/$name.err"
    echo $? > "$work/$name.status"
    cat "$work/$name.files".* > "$work/$name.files" 2> /dev/null
}
# mapped NAME LIBRARY: whether the run NAME loaded a file whose name starts with LIBRARY, named
# alone (a library another needs) or by its path (a module the game opens).
mapped() { grep -Eq "file=([^ ]*/)?$2" "$work/$1.files"; }

loads version "$quillon" --version
grep -qx "quillon [0-9][0-9.]*" "$work/version.out" || fail "--version did not say the version" "$work/version.out"
# The version costs what an empty program does: the loader maps the C library and nothing else
# (but a sanitizer's runtime and what that needs, in a sanitized build).
sanitizer='lib(a|ub|l|t)san\.'
maps=$(sed -n 's/.*file=\([^ ]*\) \[[0-9]*\];  [a-z ]* by \([^ ]*\) .*/\1 \2/p' "$work/version.files" |
    grep -Ev " ([^ ]*/)?$sanitizer[^ ]*\$" | awk '{ print $1 }' | grep -Ev "^$sanitizer" | sort -u | tr '\n' ' ')
[ "$maps" = "libc.so.6 " ] || fail "the version run mapped $maps" "$work/version.files"
loads headless "$quillon" --frontend headless --frames 1
loads autoplay "$quillon" --frontend headless --seed 1 --autoplay 1 --config "$work/placeholder.toml"
loads fallback "$quillon" --seed 1 --frames 1  # no display, no terminal: headless
for run in version headless autoplay fallback; do
    [ "$(cat "$work/$run.status")" = 0 ] || fail "the $run run failed" "$work/$run.err"
    [ -s "$work/$run.files" ] || fail "the $run run left no loader log"
    for library in libSDL2 libncurses libtinfo libutf8proc libcurl quillon-; do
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
mapped terminal libutf8proc || fail "the terminal run did not load utf8proc" "$work/terminal.files"
mapped terminal libSDL2 && fail "the terminal run loaded SDL2" "$work/terminal.files"
loads review "$quillon" --frontend headless --frames 1 --config "$work/real-host.toml"
[ "$(cat "$work/review.status")" = 0 ] || fail "the run with a real review host failed" "$work/review.err"
mapped review libcurl || fail "a real review host did not load libcurl" "$work/review.files"
mapped review quillon-review.so || fail "a real review host did not load quillon-review.so" "$work/review.files"
mapped review libSDL2 && fail "the run with a real review host loaded SDL2" "$work/review.files"
# A class loads the class server's module (here to be told the address is not the room's).
loads class "$quillon" --class --frontend headless --class-bind 192.0.2.1
[ "$(cat "$work/class.status")" = 2 ] || fail "the class run with a public address did not refuse it" "$work/class.err"
grep -q "not a private address" "$work/class.err" || fail "the class run did not say why" "$work/class.err"
mapped class quillon-class.so || fail "the class run did not load quillon-class.so" "$work/class.files"
mapped class libSDL2 && fail "the class run loaded SDL2" "$work/class.files"

# The headless runs do load the game.
for run in headless autoplay fallback; do
    mapped "$run" quillon.so || fail "the $run run did not load quillon.so" "$work/$run.files"
done

# The game is loaded as a program's own libraries are, whatever is preloaded: each lookup from
# the game goes to the program's scope (the launcher and what is preloaded) before it goes to the
# libraries of the game's own, so the launcher's scope is named before libstdc++'s.
env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" \
    LD_DEBUG=scopes LD_DEBUG_OUTPUT="$work/scopes" "$quillon" --frontend headless --frames 1 \
    --prefs "$work/scopes.prefs" < /dev/null > /dev/null 2>&1
cat "$work/scopes".* > "$work/scopes.log" 2> /dev/null
first=$(awk '/object=.*\/quillon\.so \[0\]/ { game = 1; next }
             game && /scope [0-9]+:/ {
                 if ($0 ~ /scope [0-9]+: [^ ]*quillon( |$)/) { print "launcher"; exit }
                 if ($0 ~ /libstdc\+\+/) { print "game"; exit }
             }' "$work/scopes.log")
[ "$first" = launcher ] ||
    fail "the game's lookups go to its own libraries before the program's scope" "$work/scopes.log"

# The game alone, without its modules: the one line names the one folder the game came from.
mkdir "$work/alone"
cp "$quillon" "$quillon.so" "$work/alone/"
alone="$work/alone/quillon"
alone_folder=$(realpath "$work/alone")
for frontend in window terminal; do
    loads "alone-$frontend" "$alone" --frontend "$frontend"
    [ "$(cat "$work/alone-$frontend.status")" = 2 ] ||
        fail "a $frontend run without its module did not end with status 2" "$work/alone-$frontend.err"
    [ "$(wc -l < "$work/alone-$frontend.err")" = 1 ] &&
        grep -qx "quillon: the $frontend front end is not installed: no quillon-$frontend.so in $alone_folder" \
            "$work/alone-$frontend.err" ||
        fail "a $frontend run without its module did not say so in one line" "$work/alone-$frontend.err"
done
loads alone-review "$alone" --frontend headless --seed 1 --autoplay 1 --config "$work/real-host.toml"
[ "$(cat "$work/alone-review.status")" = 0 ] || fail "the offline round failed" "$work/alone-review.err"
grep -q '^round 1: ' "$work/alone-review.out" || fail "no round without the review module" "$work/alone-review.out"
[ "$(grep -c "review-status client is not installed" "$work/alone-review.err")" = 1 ] &&
    grep -q "no quillon-review.so in $alone_folder; reviews stay offline" "$work/alone-review.err" ||
    fail "no one log line for the missing review-status client" "$work/alone-review.err"

# The game in the module folder and the window module only beside the launcher: the game and
# its modules come from one folder, so the window module is not installed for this game. (With
# an absolute module folder the tree cannot be built here.)
case "$module_folder" in
    /*) ;;
    *)
        split_modules=$(where_modules "$work/split/games")
        mkdir -p "$work/split/games" "$split_modules"
        cp "$quillon" "$(dirname "$quillon")/quillon-window.so" "$work/split/games/"
        cp "$quillon.so" "$split_modules/"
        loads split "$work/split/games/quillon" --frontend window --frames 1 --fast --mute
        [ "$(cat "$work/split.status")" = 2 ] && [ "$(wc -l < "$work/split.err")" = 1 ] &&
            grep -qx "quillon: the window front end is not installed: no quillon-window.so in $split_modules" \
                "$work/split.err" ||
            fail "a window module beside the launcher was taken for the game in the module folder" \
                "$work/split.err"
        mapped split quillon-window && fail "the split run loaded quillon-window.so" "$work/split.files"
        ;;
esac

# The launcher without the game, with a file that is no shared object in its place, and with a
# game of another version: --version answers, and any other run says why in one line, status 2.
mkdir "$work/bare" "$work/garbled" "$work/other"
for folder in bare garbled other; do cp "$quillon" "$work/$folder/"; done
echo "not a shared object" > "$work/garbled/quillon.so"
printf 'extern "C" const char* quillon_module_version() { return "0.0.0-other"; }\n' > "$work/other.cpp"
${CXX:-c++} -shared -fPIC -o "$work/other/quillon.so" "$work/other.cpp" ||
    fail "no game of another version to try"
# Each row: the folder, then what the one line says.
while read -r folder message; do
    loads "$folder-version" "$work/$folder/quillon" --version
    [ "$(cat "$work/$folder-version.status")" = 0 ] && grep -qx "quillon [0-9][0-9.]*" "$work/$folder-version.out" ||
        fail "--version without a usable game ($folder) failed" "$work/$folder-version.err"
    loads "$folder-run" "$work/$folder/quillon" --frontend headless --frames 1
    [ "$(cat "$work/$folder-run.status")" = 2 ] ||
        fail "a run without a usable game ($folder) did not end with status 2" "$work/$folder-run.err"
    [ "$(wc -l < "$work/$folder-run.err")" = 1 ] && grep -q "^quillon: $message" "$work/$folder-run.err" ||
        fail "a run without a usable game ($folder) did not say \"$message\" in one line" "$work/$folder-run.err"
done << EOF
bare the game is not installed: no quillon.so in $(where_modules "$work/bare") or $work/bare\$
garbled cannot load the game: .*quillon.so
other $work/other/quillon.so is from quillon 0.0.0-other, not [0-9.]*: reinstall the game\$
EOF

# A library preloaded into the game still sees the game's own calls to the C library, as in any
# program: here one that notes each name looked up with getenv (the game asks for its config
# folder). A sanitized launcher is told to let the preload come first.
cat > "$work/spy.cpp" << 'EOF'
#include <dlfcn.h>
#include <cstdio>
extern "C" char* getenv(const char* name) {
    using Getenv = char* (*)(const char*);
    static const Getenv real = reinterpret_cast<Getenv>(dlsym(RTLD_NEXT, "getenv"));
    static bool inside = false;
    if (!inside) {
        inside = true;
        if (const char* log = real("QUILLON_SPY_LOG"); log != nullptr) {
            if (std::FILE* out = std::fopen(log, "a")) {
                std::fprintf(out, "%s\n", name);
                std::fclose(out);
            }
        }
        inside = false;
    }
    return real(name);
}
EOF
if ${CXX:-c++} -shared -fPIC -o "$work/spy.so" "$work/spy.cpp" -ldl; then
    QUILLON_SPY_LOG="$work/spy.log" LD_PRELOAD="$work/spy.so" ASAN_OPTIONS=verify_asan_link_order=0 \
        "$quillon" --frontend headless --frames 1 --prefs "$work/spy.prefs" > /dev/null 2> "$work/spy.err" ||
        fail "the run with a preloaded library failed" "$work/spy.err"
    grep -qx XDG_CONFIG_HOME "$work/spy.log" ||
        fail "a preloaded library did not see the game's getenv" "$work/spy.log"
else
    fail "no preloaded library to try"
fi

# A sanitized build: the leak check at the end of a run survives wherever the game's
# thread-local block lands. quillon.so is loaded at run time, so that block is malloc'd when the
# game first builds a scene, and each unknown key in the preferences file is one more small
# allocation before it: over 256 runs with 0 to 255 such keys it moves through a page's worth of
# places, among them the one the sanitizer's runtime misreads, where the leak check dies with
# "Tracer caught signal 11" unless the launcher turns that reading off.
if mapped version libasan; then
    mkdir "$work/tls"
    seq 0 255 | xargs -P 4 -n 1 sh -c '
        n=$(printf %03d "$3")
        { echo "# quillon preferences 1"; seq -f "UnknownKey%09g=1" 1 "$3"; } > "$2/$n.prefs"
        "$1" --frontend headless --frames 1 --prefs "$2/$n.prefs" > /dev/null 2> "$2/$n.err"
        echo $? > "$2/$n.status"' sh "$quillon" "$work/tls"
    bad=$(grep -lvx 0 "$work"/tls/*.status | sed 's|.*/||; s|\.status$||' | tr '\n' ' ')
    [ "$(ls "$work/tls" | grep -c '\.status$')" = 256 ] || fail "not all 256 sanitized runs ran"
    [ -z "$bad" ] || fail "sanitized runs with these many unknown preferences failed: $bad" \
        "$work/tls/$(echo "$bad" | cut -d ' ' -f 1).err"
fi

[ "$failures" -eq 0 ] && echo "PASS: each run loads the modules it uses and no others"
[ "$failures" -eq 0 ]
