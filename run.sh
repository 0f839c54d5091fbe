#!/usr/bin/env bash
# ./run.sh play [args...]   install what is missing, build the release preset, run the game
# ./run.sh test             install what is missing, build the dev preset, run every test
#
# QUILLON_WARNINGS_AS_ERRORS=ON turns compiler warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

usage() {
    echo "usage: ./run.sh play [game args...] | ./run.sh test" >&2
    exit 2
}

configure() {
    cmake --preset "$1" -DQUILLON_WARNINGS_AS_ERRORS="${QUILLON_WARNINGS_AS_ERRORS:-OFF}"
}

[[ $# -ge 1 ]] || usage
command="$1"
shift

case "$command" in
    play)
        scripts/setup.sh
        configure release
        cmake --build --preset release --target quillon
        exec build/release/app/quillon "$@"
        ;;
    test)
        [[ $# -eq 0 ]] || usage
        scripts/setup.sh
        configure dev
        cmake --build --preset dev
        ctest --preset dev -j "$(nproc)"
        ;;
    *)
        usage
        ;;
esac
