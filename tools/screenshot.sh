#!/usr/bin/env bash
# Runs the player in a virtual X display, drives it into a state and saves a
# picture of its window:
#   tools/screenshot.sh OUT.png [WIDTHxHEIGHT] [--action NAME]... [VIDEO] [COMMENTS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out="$(realpath -m "$1")"
shift
size="1280x720"
if [[ $# -gt 0 && "$1" =~ ^[0-9]+x[0-9]+$ ]]; then
    size="$1"
    shift
fi
exec xvfb-run -a -s "-screen 0 2560x1600x24" \
    build/bin/lumaflux-radur --no-settings --window-size "$size" --quit-after "${LUMAFLUX_SHOT_DELAY_MS:-2500}" \
    --screenshot "$out" "$@"
