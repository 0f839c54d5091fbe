#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/debian-packages.txt that are not installed yet.
# Silent when everything is already there. Needs root to install; without root it prints the
# command to run and fails.
set -euo pipefail

list="$(dirname "${BASH_SOURCE[0]}")/debian-packages.txt"

missing=()
while IFS= read -r line || [[ -n "$line" ]]; do
    pkg="${line%%#*}"            # drop comments
    pkg="${pkg//[[:space:]]/}"   # and whitespace
    [[ -z "$pkg" ]] && continue
    status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)"
    if [[ "$status" != ii* ]]; then
        missing+=("$pkg")
    fi
done < "$list"

if [[ ${#missing[@]} -eq 0 ]]; then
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
