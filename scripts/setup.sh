#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/debian-packages.txt that are not installed yet,
# whatever their role (build, run, test, package). Silent when everything is already there.
# Needs root to install; without root it prints the command to run and fails.
#
#   scripts/setup.sh                    install what is missing
#   scripts/setup.sh --list ROLE [FILE] print the packages of one role, one a line (a package's
#                                       Build-Depends are `--list build`); installs nothing
#
# A line of the list that is not a package and its known roles stops either with status 2.
set -euo pipefail

list="$(dirname "${BASH_SOURCE[0]}")/debian-packages.txt"
want_role=""
case "${1:-}" in
    "") ;;
    --list)
        want_role=${2:-}
        [[ "$want_role" =~ ^(build|run|test|package)$ ]] ||
            { echo "setup: --list takes a role: build, run, test or package" >&2; exit 2; }
        list=${3:-$list}
        ;;
    *) echo "usage: scripts/setup.sh [--list ROLE [FILE]]" >&2; exit 2 ;;
esac

roles_pattern='^(build|run|test|package)(,(build|run|test|package))*$'
missing=()
number=0
while IFS= read -r line || [[ -n "$line" ]]; do
    number=$((number + 1))
    entry="${line%%#*}"          # drop comments
    pkg="" roles="" rest=""
    read -r pkg roles rest <<< "$entry" || true
    [[ -z "$pkg" ]] && continue
    if [[ -z "$roles" || -n "$rest" || ! "$roles" =~ $roles_pattern ]]; then
        echo "setup: $list:$number: \"$line\" is not a package and its roles (build, run, test, package)" >&2
        exit 2
    fi
    if [[ -n "$want_role" ]]; then
        [[ ",$roles," == *",$want_role,"* ]] && echo "$pkg"
        continue
    fi
    status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)"
    if [[ "$status" != ii* ]]; then
        missing+=("$pkg")
    fi
done < "$list"

if [[ -n "$want_role" || ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

echo "setup: missing Debian packages: ${missing[*]}"
if [[ "$(id -u)" -ne 0 ]]; then
    echo "setup: not root; install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
