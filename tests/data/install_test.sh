#!/bin/bash
# `cmake --install` into a prefix with spaces in it: every file where a desktop looks for it,
# each passing the check made for it (desktop-file-validate, appstreamcli, man, the icon sizes),
# the bash completion offering the binary's options and values, and the installed binary
# playing a headless round from there and opening a window with the modules installed with it.
#
# Usage: install_test.sh path/to/build-folder [folder of the binary under the prefix]

set -u
build=${1:?usage: install_test.sh path/to/build-folder [games]}
games=${2:-games}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/a prefix/with spaces"
failures=0
fail() {
    echo "FAIL: $1"
    [ $# -gt 1 ] && cat "$2"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" > "$work/install" 2>&1 || fail "cmake --install failed" "$work/install"
share="$prefix/share"
for f in "$games/quillon" share/man/man6/quillon.6.gz share/applications/com.example.quillon.desktop \
    share/metainfo/com.example.quillon.metainfo.xml share/icons/hicolor/scalable/apps/quillon.svg \
    share/bash-completion/completions/quillon share/doc/quillon/copyright share/doc/quillon/changelog.gz \
    share/quillon/lessons/the_planets.toml share/quillon/lessons/More_capitals.csv; do
    [ -f "$prefix/$f" ] || fail "not installed: $f" "$work/install"
done
[ -x "$prefix/$games/quillon" ] || fail "the binary is not executable"

desktop-file-validate "$share/applications/com.example.quillon.desktop" > "$work/desktop" 2>&1 ||
    fail "desktop-file-validate" "$work/desktop"
[ -s "$work/desktop" ] && fail "desktop-file-validate has remarks" "$work/desktop"
appstreamcli validate --no-net --pedantic "$share/metainfo/com.example.quillon.metainfo.xml" > "$work/metainfo" 2>&1 ||
    fail "appstreamcli validate" "$work/metainfo"
MANWIDTH=80 man --warnings -l "$share/man/man6/quillon.6.gz" > "$work/page" 2> "$work/man" ||
    fail "man -l of the installed page" "$work/man"
[ -s "$work/man" ] && fail "man -l warns" "$work/man"
grep -q "^QUILLON(6)" "$work/page" || fail "the installed page is not QUILLON(6)" "$work/page"

# The launcher starts the installed binary, and the metainfo names the launcher.
desktop="$share/applications/com.example.quillon.desktop"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/$games/$program" ] || fail "the launcher's Exec=$program is not in $games/"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" \
    "$share/metainfo/com.example.quillon.metainfo.xml" || fail "the metainfo does not name the launcher"

# The licence, one for all of it: the copyright file in Debian's machine-readable form gives
# GPL-3.0-or-later to every file and points at Debian's copy of the text, the metainfo says the
# same, and the source tree carries the text itself.
copyright="$share/doc/quillon/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format" "$copyright"
licences=$(sed -n 's/^License: *//p' "$copyright" | sort -u)
[ "$licences" = GPL-3.0-or-later ] || fail "the copyright file's licences are: $licences" "$copyright"
grep -q "^Files: \*$" "$copyright" || fail "the copyright file has no paragraph for every file" "$copyright"
grep -q "/usr/share/common-licenses/GPL-3" "$copyright" || fail "the copyright file does not point at GPL-3" "$copyright"
grep -qi "all rights reserved" "$copyright" && fail "the copyright file reserves all rights" "$copyright"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$share/metainfo/com.example.quillon.metainfo.xml" ||
    fail "the metainfo's project_license is not GPL-3.0-or-later" "$share/metainfo/com.example.quillon.metainfo.xml"
source_dir=$(sed -n 's/^quillon_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
[ -f /usr/share/common-licenses/GPL-3 ] && ! cmp -s "$source_dir/LICENSE" /usr/share/common-licenses/GPL-3 &&
    fail "LICENSE in $source_dir is not the text of the GPL, version 3"

# Every PNG size in the hicolor theme is what its folder says, and the launcher's icon is there.
icon=$(sed -n 's/^Icon=//p' "$share/applications/com.example.quillon.desktop")
pngs=0
for png in "$share"/icons/hicolor/*x*/apps/"$icon".png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    file "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not a $size PNG"
    pngs=$((pngs + 1))
done
[ "$pngs" -ge 4 ] || fail "only $pngs PNG sizes of the icon $icon"

# The completion, as bash would use it.
completions=$(bash -c '
    source "$1/share/bash-completion/completions/quillon"
    complete_line() { # the words before the cursor, the last one being completed
        COMP_WORDS=("$prefix/$games/quillon" "$@")
        COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
        _quillon
        echo "${COMPREPLY[*]}"
    }
    prefix=$1
    games=$2
    complete_line --fr
    complete_line --frontend ""
    complete_line --quiz=c
    complete_line --window --mu
    complete -p quillon
' _ "$prefix" "$games")
expected="--frontend --frames
headless terminal window
capitals countries cycle
--mute --music-volume
complete -o filenames -F _quillon quillon"
[ "$completions" = "$expected" ] || {
    printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$completions" > "$work/completions"
    fail "bash completion" "$work/completions"
}

# The installed binary, from the prefix with spaces, knows its version and plays a round.
"$prefix/$games/quillon" --version | grep -qx 'quillon [0-9][0-9.]*' || fail "--version of the installed binary"
"$prefix/$games/quillon" --frontend headless --seed 1 --autoplay 1 --prefs "$work/prefs" \
    > "$work/round" 2> "$work/round.log" || fail "the installed binary's round failed" "$work/round.log"
grep -q '^round 1: ' "$work/round" || fail "no round summary" "$work/round"
# Its sample lessons pass the check, the front ends' measures loaded from the installed modules.
"$prefix/$games/quillon" --check-lesson "$share"/quillon/lessons/* > "$work/lessons" 2>&1 ||
    fail "the installed sample lessons do not pass --check-lesson" "$work/lessons"
# It finds the modules it loads from its own folder: a window (SDL's dummy driver) and the
# review-status client, for settings that name a real review host.
modules=$(find "$prefix" -name 'quillon-*.so' | sort | sed 's|.*/||' | tr '\n' ' ')
[ "$modules" = "quillon-class.so quillon-review.so quillon-terminal.so quillon-window.so " ] ||
    fail "the modules installed are: $modules"
printf 'review_host = "127.0.0.1:9"\n' > "$work/settings.toml"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$prefix/$games/quillon" --frontend window --frames 3 --fast --mute --log - \
    --config "$work/settings.toml" --prefs "$work/prefs" > "$work/window" 2>&1 ||
    fail "the installed binary's window run failed" "$work/window"
grep -q "not installed" "$work/window" && fail "the installed binary misses a module" "$work/window"

[ "$failures" -eq 0 ] && echo "PASS: installed to \"$prefix\", every file checked, a round played, a window opened"
[ "$failures" -eq 0 ]
