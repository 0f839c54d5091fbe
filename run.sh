#!/usr/bin/env bash
# ./run.sh play [args...]   install what is missing, build the release preset, run the game;
#                           nothing of the build shows when nothing needs rebuilding
# ./run.sh test             install what is missing, build the dev preset and run its tests,
#                           then the browser build's tests under node and in headless Chromium
# ./run.sh web              build the browser libraries once (scripts/web-deps.sh), build the
#                           web preset, serve build/web on 127.0.0.1 and print its address
#
# QUILLON_WARNINGS_AS_ERRORS=ON turns compiler warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

usage() {
    echo "usage: ./run.sh play [game args...] | ./run.sh test | ./run.sh web [--port N]" >&2
    exit 2
}

# quietly COMMAND...: runs it with its output kept back, and shows the output only if it fails.
quietly() {
    local out status=0
    out=$(mktemp)
    "$@" > "$out" 2>&1 || status=$?
    [[ $status -eq 0 ]] || cat "$out" >&2
    rm -f "$out"
    return "$status"
}

# configure PRESET: only when the build folder has no configuration yet, or one made with another
# warnings setting or before the presets last changed. (A changed CMakeLists.txt makes the build
# itself run CMake again.)
configure() {
    local werror="${QUILLON_WARNINGS_AS_ERRORS:-OFF}"
    local cache="build/$1/CMakeCache.txt"
    if [[ -f "$cache" && ! CMakePresets.json -nt "$cache" ]] &&
        grep -qE "^QUILLON_WARNINGS_AS_ERRORS:[A-Z]+=${werror}\$" "$cache"; then
        return 0
    fi
    quietly cmake --preset "$1" -DQUILLON_WARNINGS_AS_ERRORS="$werror"
}

# build PRESET TARGET: silent when there is nothing to rebuild; otherwise the build shows as
# it goes, errors included.
build() {
    if cmake --build --preset "$1" --target "$2" -- -n 2>/dev/null | grep -qx 'ninja: no work to do.'; then
        return 0
    fi
    cmake --build --preset "$1" --target "$2"
}

[[ $# -ge 1 ]] || usage
command="$1"
shift

case "$command" in
    play)
        scripts/setup.sh
        configure release
        build release quillon
        exec build/release/app/quillon "$@"
        ;;
    test)
        [[ $# -eq 0 ]] || usage
        scripts/setup.sh
        configure dev
        cmake --build --preset dev
        # The tests that play pages in Chromium (the pupils' page, a class's phones) wait for the
        # browser suite's packages, below.
        ctest --preset dev -j "$(nproc)" -LE browser
        # The browser's suites: the same engine and game tests under node, then the page
        # played in headless Chromium.
        scripts/web-deps.sh
        configure web
        cmake --build --preset web
        ctest --preset web -j "$(nproc)"
        if ! command -v npm > /dev/null; then
            # Debian's own nodejs has npm as a package of its own.
            if [[ "$(id -u)" -ne 0 ]]; then
                echo "run.sh: the browser suite needs npm: sudo apt-get install -y npm" >&2
                exit 1
            fi
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
        fi
        # From the lockfile exactly; no package's install script runs (none is needed).
        (cd tests/web && quietly npm ci --ignore-scripts --no-audit --no-fund)
        node tests/web/e2e.mjs
        ctest --preset dev -L browser --output-on-failure
        ;;
    web)
        [[ $# -eq 0 || ( $# -eq 2 && "$1" == --port ) ]] || usage
        scripts/web-deps.sh
        configure web
        build web all
        # The address is the server's first line; Ctrl-C stops it.
        exec scripts/serve-web "$@" build/web
        ;;
    *)
        usage
        ;;
esac
