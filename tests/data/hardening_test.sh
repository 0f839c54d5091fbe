#!/bin/sh
# The build with Debian's flags (the package preset) hardens every file the package ships: the
# launcher, the game and its modules each bind all symbols at start and then make their
# relocations read-only (BIND_NOW, GNU_RELRO), call the fortified forms of the C library's
# checked functions, and the launcher, a position-independent executable, has the stack
# protector. lintian's hardening-no-* notes read the same things.
#
# Usage: hardening_test.sh path/to/quillon path/to/module.so...   (quillon.so among the modules)

set -u
[ $# -ge 2 ] || { echo "usage: hardening_test.sh path/to/quillon path/to/module.so..."; exit 2; }
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
for elf in "$@"; do
    name=$(basename "$elf")
    readelf -d "$elf" | grep -Eq '\(FLAGS\).*BIND_NOW|Flags:.* NOW' || fail "$name does not bind its symbols at start (no BIND_NOW)"
    readelf -lW "$elf" | grep -q GNU_RELRO || fail "$name has no read-only relocations (no GNU_RELRO)"
done
launcher=$1
readelf -d "$launcher" | grep -q 'Flags:.* PIE' || fail "$(basename "$launcher") is not position-independent"
nm -D --undefined-only "$launcher" | grep -q ' __stack_chk_fail@' || fail "$(basename "$launcher") has no stack protector"
# The game calls snprintf and friends: in their fortified forms.
for elf in "$@"; do
    [ "$(basename "$elf")" = quillon.so ] || continue
    game=$elf
    nm -D --undefined-only "$elf" | grep -q '_chk@' || fail "quillon.so calls no fortified function"
done
[ -n "${game:-}" ] || fail "quillon.so is not among the files given"

[ "$failures" -eq 0 ] && echo "PASS: every file the package ships is hardened"
[ "$failures" -eq 0 ]
