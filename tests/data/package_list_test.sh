#!/bin/bash
# scripts/debian-packages.txt marks each package by role, so a packager can take the build
# dependencies from it: every line parses, each library and tool the configured build found
# (the pkg-config modules the game's CMake files ask for, the CMake packages and programs in the
# build's cache) comes from a package marked build, the tools only tests use are not marked
# build, and a line without a role stops scripts/setup.sh with status 2.
#
# Usage: package_list_test.sh path/to/source path/to/build-folder

set -u
source=${1:?usage: package_list_test.sh path/to/source path/to/build-folder}
build=${2:?usage: package_list_test.sh path/to/source path/to/build-folder}
setup="$source/scripts/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    [ $# -gt 1 ] && cat "$2"
    failures=$((failures + 1))
}

for role in build run test package; do
    bash "$setup" --list "$role" > "$work/$role" 2> "$work/$role.err" || fail "--list $role failed" "$work/$role.err"
    [ -s "$work/$role" ] || fail "no package has the role $role"
done

# owner WHAT PATH: the package that installed PATH must be marked build.
owner() {
    local package
    package=$(dpkg-query -S "$2" 2> /dev/null | head -n 1 | cut -d: -f1)
    if [ -z "$package" ]; then
        fail "$1: no package owns $2"
    elif ! grep -qx "$package" "$work/build"; then
        fail "$1 ($2) comes from $package, which is not marked build"
    fi
}
# The pkg-config modules of the game, its front ends and its data (not of tests, benchmarks or
# fuzzing, nor the browser build's).
modules=$(grep -rhoE --include=CMakeLists.txt --include='*.cmake' \
    'pkg_check_modules\([A-Z0-9_]+ REQUIRED IMPORTED_TARGET [^)]+\)' \
    "$source/platform" "$source/quiz" "$source/screens" "$source/reactions" "$source/classroom" \
    "$source/scenes" "$source/app" "$source/data" "$source/CMakeLists.txt" |
    sed -E 's/.*IMPORTED_TARGET //; s/\)$//' | tr ' ' '\n' | sort -u)
[ -n "$modules" ] || fail "no pkg-config module found in the CMake files"
for module in $modules; do
    owner "pkg-config module $module" "$(pkg-config --path "$module")"
done
# What the configured build found through find_package and find_program.
for entry in CLI11_DIR tomlplusplus_DIR SDL2_DIR CURL_LIBRARY_RELEASE X11_X11_LIB RSVG_CONVERT; do
    value=$(sed -n "s/^$entry:[A-Z]*=//p" "$build/CMakeCache.txt")
    [ -n "$value" ] || { fail "$entry is not in $build/CMakeCache.txt"; continue; }
    [ -d "$value" ] && value=$(ls "$value"/*.cmake | head -n 1)
    owner "$entry" "$value"
done
for tool in libgtest-dev libgmock-dev libbenchmark-dev valgrind clang hyperfine lintian tmux xvfb; do
    grep -qx "$tool" "$work/test" || fail "$tool is not marked test"
    grep -qx "$tool" "$work/build" && fail "$tool, for tests only, is marked build"
done

# Lines the list must not hold: no role, an unknown role, a stray word.
while IFS='|' read -r name line; do
    printf 'cmake build\n%s\n' "$line" > "$work/list"
    bash "$setup" --list build "$work/list" > /dev/null 2> "$work/bad.err"
    [ $? = 2 ] && grep -q '^setup: .*:2: ' "$work/bad.err" || fail "a line with $name did not stop setup.sh with status 2" "$work/bad.err"
done << 'ROWS'
no role|valgrind
an unknown role|valgrind debug
a stray word|valgrind test extra
an empty role|valgrind build,
ROWS

[ "$failures" -eq 0 ] && echo "PASS: the package list marks every package by role"
[ "$failures" -eq 0 ]
