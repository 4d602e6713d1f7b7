#!/usr/bin/env bash
# The window's frame rate while recording against not recording: a 720p video under a
# storm of about 300 comments on screen, in a 1280 x 720 window on a virtual display,
# RUNS runs each (default 3); prints each run's figures and the medians.
# Usage: bench/player/window_recording.sh [PROGRAM] [RUNS] [WIDTHxHEIGHT] [MODES]
# MODES: "play record" (default), or "play" alone to measure the window's looks.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="${1:-$here/../../build/bin/lumaflux-radur}"
runs="${2:-3}"
size="${3:-1280x720}"
modes="${4:-play record}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$here/../../tools/test-audio.sh"
start_private_pulseaudio
trap 'stop_private_pulseaudio; rm -rf "$work"' EXIT

ffmpeg -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440 \
    -t 20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
python3 "$here/storm.py" "$work/storm.json"

frames_per_second() {  # run the window for 12 s; print its shown frames per second
    local home="$work/home-$RANDOM"
    mkdir -p "$home"
    HOME="$home" xvfb-run -a -s "-screen 0 2560x1600x24" "$program" "$work/clip.mp4" "$work/storm.json" \
        --window-size "$size" --action close-title --action "$1" --quit-after 12000 --frame-stats 2>/dev/null |
        sed -n 's/.*(\([0-9.]*\) per second).*/\1/p'
    local take="$home/Downloads/recorded_comment_video.webm"
    if [[ -f "$take" ]]; then  # the take's own pictures per second, to stderr
        ffprobe -v error -select_streams v -count_frames -show_entries stream=nb_read_frames:format=duration \
            -of csv=p=0 "$take" | paste -sd, | awk -F, '{printf "take: %d pictures in %.1f s (%.1f per second)\n", $1, $2, $1 / $2}' >&2
    fi
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for mode in $modes; do
    results=()
    for _ in $(seq "$runs"); do results+=("$(frames_per_second "$mode")"); done
    echo "$mode: ${results[*]} frames/s, median $(printf '%s\n' "${results[@]}" | median)"
done
