#!/bin/bash
# scripts/web-deps.sh fetches the browser build's sources through a private apt whose one
# deb-src entry it derives from the machine's own Debian entry: from sources.list.d's
# debian.sources (deb822) when there is one, else from the classic sources.list. Each row gives
# the machine a different set of files (in a temporary folder, through APT_CONFIG: /etc/apt is
# only read) and checks the entry --source-entry prints, or the one line and status 1 when there
# is none to copy.
#
# Usage: web_deps_test.sh path/to/scripts/web-deps.sh

set -u
script=${1:?usage: web_deps_test.sh path/to/scripts/web-deps.sh}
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

none=""
only_src="deb-src http://deb.debian.org/debian bookworm main"
deb822='Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main

Types: deb
# a comment apt allows inside a stanza
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main'
deb822_wanted='Types: deb-src
# a comment apt allows inside a stanza
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
classic='# deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm main
deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm main

deb-src http://deb.debian.org/debian bookworm main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main non-free-firmware
deb http://security.debian.org/debian-security bookworm-security main'
classic_wanted='deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main non-free-firmware'

# run NAME DEB822 CLASSIC: a machine with those files (an empty one is absent); the output of
# --source-entry goes to $work/NAME/out, its errors to err, its status to status.
run() {
    local dir="$work/$1"
    mkdir -p "$dir/parts"
    [ -n "$2" ] && printf '%s\n' "$2" > "$dir/parts/debian.sources"
    [ -n "$3" ] && printf '%s\n' "$3" > "$dir/sources.list"
    printf 'Dir::Etc::SourceList "%s/sources.list";\nDir::Etc::SourceParts "%s/parts/";\n' \
        "$dir" "$dir" > "$dir/apt.conf"
    APT_CONFIG="$dir/apt.conf" bash "$script" --source-entry > "$dir/out" 2> "$dir/err"
    echo $? > "$dir/status"
}
# Each row: name|the deb822 file|the classic file|what is printed (or, with status 1, the error).
while IFS='|' read -r name with_deb822 with_classic wanted; do
    run "$name" "${!with_deb822}" "${!with_classic}"
    dir="$work/$name"
    if [ "${wanted#error:}" != "$wanted" ]; then
        [ "$(cat "$dir/status")" = 1 ] && [ ! -s "$dir/out" ] && [ "$(wc -l < "$dir/err")" = 1 ] &&
            grep -q "^web-deps: ${wanted#error:}" "$dir/err" ||
            fail "$name: not one line \"${wanted#error:}\" and status 1" "$dir/out" "$dir/err"
    else
        printf '%s\n' "${!wanted}" > "$dir/wanted"
        [ "$(cat "$dir/status")" = 0 ] && cmp -s "$dir/out" "$dir/wanted" ||
            fail "$name: not the entry wanted (status $(cat "$dir/status"))" "$dir/wanted" "$dir/out" "$dir/err"
    fi
done << 'ROWS'
deb822 alone|deb822|none|deb822_wanted
classic alone|none|classic|classic_wanted
both: deb822 first|deb822|classic|deb822_wanted
neither|none|none|error:no Debian entry to copy: neither .*/parts/debian.sources nor .*/sources.list$
classic without a deb line|none|only_src|error:no deb line in .*/sources.list$
ROWS

[ "$failures" -eq 0 ] && echo "PASS: the deb-src entry comes from either form of the machine's sources"
[ "$failures" -eq 0 ]
