#!/usr/bin/env bash
# Remakes docs/screenshot.jpg, the window in the README: the game's own --screenshot-dir in a
# scripted run on a private X display (Xvfb), at the first question of a seeded Math round,
# scaled to 640x360 and stored as a JPEG. Needs the release build, Xvfb and netpbm
# (bmptopnm, pamscale, pnmtojpeg).
#
# Usage: scripts/readme-screenshot.sh [display number, default 99]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
display=":${1:-99}"
work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null || true; rm -rf "$work"' EXIT
sleep 1
cat > "$work/script" <<'SCRIPT'
wait-for MainMenuPanel
press StartButton
press MathButton
press "Go 1"
wait-for "Bubbles 1"
wait 0.5
screenshot question
SCRIPT
DISPLAY="$display" XDG_STATE_HOME="$work/state" build/release/app/quillon --window --mute \
    --seed 4 --prefs "$work/prefs" --config /dev/null --screenshot-dir "$work" \
    --input-script "$work/script" --fast
bmptopnm "$work/question.bmp" 2> /dev/null | pamscale -width 640 -height 360 |
    pnmtojpeg -quality 80 -optimize > docs/screenshot.jpg
ls -l docs/screenshot.jpg
