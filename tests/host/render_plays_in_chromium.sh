#!/usr/bin/env bash
# Movies written by the render command (.webm and .mp4) play in Chromium from
# start to end, with the duration the file gives.
# Usage: render_plays_in_chromium.sh PROGRAM TOOLS_DIR
set -euo pipefail
program="$1"
tools="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine=frequency=440 \
    -t 3 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
cat > "$work/comments.json" <<'JSON'
[{"id": "1", "vpos": 20, "body": "再生テスト👏 (´・ω・`)", "commands": [], "userId": "a"},
 {"id": "2", "vpos": 80, "body": "最後まで🎉", "commands": ["ue", "red"], "userId": "b"}]
JSON
for ending in webm mp4; do
    movie="$work/out.$ending"
    "$program" render "$work/clip.mp4" "$work/comments.json" -o "$movie" 2>/dev/null
    file_duration="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$movie")"
    result="$("$tools/chromium-plays.py" "$movie" 60)" || { echo "Chromium did not play the .$ending: $result"; exit 1; }
    echo ".$ending file: $file_duration s; Chromium: $result"
    python3 - "$file_duration" "$result" <<'PY'
import json, sys
expected = float(sys.argv[1])
played = json.loads(sys.argv[2])
assert played["ended"], played
assert abs(played["duration"] - expected) < 0.05, (played, expected)
assert abs(played["currentTime"] - expected) < 0.05, (played, expected)
PY
done
