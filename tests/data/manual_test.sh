#!/bin/sh
# The manual page: groff and man render it without a single warning, and its OPTIONS section
# names the same set of options as `quillon --help` (the wording of either may change freely).
#
# Usage: manual_test.sh path/to/quillon path/to/quillon.6

set -u
quillon=${1:?usage: manual_test.sh path/to/quillon path/to/quillon.6}
manual=${2:?usage: manual_test.sh path/to/quillon path/to/quillon.6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    [ $# -gt 1 ] && cat "$2"
    failures=$((failures + 1))
}

groff -ww -z -man "$manual" > "$work/groff" 2>&1 || fail "groff failed" "$work/groff"
[ -s "$work/groff" ] && fail "groff -ww warns" "$work/groff"
MANWIDTH=80 man --warnings -l "$manual" > "$work/page" 2> "$work/man" || fail "man -l failed" "$work/man"
[ -s "$work/man" ] && fail "man -l warns" "$work/man"
grep -q "OPTIONS" "$work/page" || fail "man -l shows no OPTIONS" "$work/page"

# The manual's options: the tag line after each .TP in the OPTIONS section.
awk '/^\.SH/ { in_options = ($2 == "OPTIONS") } in_options && tag { print; tag = 0 }
     in_options && /^\.TP/ { tag = 1 }' "$manual" |
    sed 's/\\-/-/g' | grep -o -e '--[a-z0-9][a-z0-9-]*' | sort -u > "$work/manual-options"
# The help's options: on each line that starts with a dash after its indent, the names at the
# start of the option column ("-h,--help", "-h, --help", "--seed UINT"), before any value name
# or remark ("--window Excludes: --fullscreen") and before the description.
"$quillon" --help | awk '/^ +-/ {
        sub(/^ +/, ""); sub(/  .*/, "")
        for (i = 1; i <= NF && $i ~ /^-/; i++) { print $i }
    }' | tr ',' '\n' | grep -o -e '^--[a-z0-9][a-z0-9-]*' | sort -u > "$work/help-options"
[ -s "$work/help-options" ] || fail "no options read from --help"
if ! diff "$work/help-options" "$work/manual-options" > "$work/diff"; then
    fail "the manual's options and --help differ (< only in --help, > only in the manual)" "$work/diff"
fi

[ "$failures" -eq 0 ] &&
    echo "PASS: the manual renders without warnings and names the $(wc -l < "$work/help-options") options of --help"
[ "$failures" -eq 0 ]
