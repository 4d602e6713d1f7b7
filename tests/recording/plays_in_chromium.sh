#!/usr/bin/env bash
# A take recorded by the player plays in Chromium from start to end, with the
# duration the file gives.  Usage: plays_in_chromium.sh PROGRAM TOOLS_DIR
set -euo pipefail
program="$1"
tools="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine=frequency=440 \
    -t 3 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
HOME="$work" QT_QPA_PLATFORM=offscreen "$program" "$work/clip.mp4" \
    --action close-title --action record --quit-after 6000
take="$work/Downloads/recorded_comment_video.webm"
[[ -f "$take" ]] || { echo "no take was saved"; exit 1; }

file_duration="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$take")"
result="$("$tools/chromium-plays.py" "$take" 60)" || { echo "Chromium did not play it: $result"; exit 1; }
echo "file: $file_duration s; Chromium: $result"
python3 - "$file_duration" "$result" <<'PY'
import json, sys
expected = float(sys.argv[1])
played = json.loads(sys.argv[2])
assert played["ended"], played
assert abs(played["duration"] - expected) < 0.05, (played, expected)
assert abs(played["currentTime"] - expected) < 0.05, (played, expected)
PY
