#!/usr/bin/env bash
# The window's frame rate on both scene graphs, as on a machine without a
# graphics card (the virtual display's OpenGL is Mesa's llvmpipe): a 1080p
# H.264 video playing with no comments and under a storm of about 300 comments,
# in a 1280 x 720 and a 1920 x 1080 window, RUNS runs each (default 3), 12 s a
# run; then the resident memory of the idle title screen on each path.
# Prints each run's shown frames per second and the medians.
# Usage: bench/player/window_paths.sh [PROGRAM] [RUNS] [SIZES] [PATHS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$(realpath "${1:-$here/../../build/bin/lumaflux-radur}")"
runs="${2:-3}"
sizes="${3:-1280x720 1920x1080}"
paths="${4:-hardware software}"
work="$(mktemp -d)"
source "$here/../../tools/test-audio.sh"
start_private_pulseaudio
trap 'stop_private_pulseaudio; rm -rf "$work"' EXIT

ffmpeg -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440 \
    -t 20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
echo '[]' > "$work/none.json"
python3 "$here/storm.py" "$work/storm.json"

run_window() {  # PATH SIZE COMMENTS: 12 s of playback; prints the shown frames per second
    local home="$work/home-$RANDOM"
    mkdir -p "$home"
    HOME="$home" xvfb-run -a -s "-screen 0 2560x1600x24" "$program" "$work/clip.mp4" "$3" --scene-graph "$1" \
        --window-size "$2" --action close-title --action play --quit-after 12000 --frame-stats 2>/dev/null |
        sed -n 's/.*(\([0-9.]*\) per second).*/\1/p'
}

idle_memory() {  # PATH: resident MB of the title screen after 6 s
    local home="$work/home-$RANDOM"
    mkdir -p "$home"
    HOME="$home" xvfb-run -a -s "-screen 0 2560x1600x24" "$program" --scene-graph "$1" --quit-after 9000 \
        >/dev/null 2>&1 &
    sleep 6
    local pid
    pid="$(pgrep -n -f "^$program --scene-graph $1")"
    awk '/VmRSS/ {printf "%.0f\n", $2 / 1024}' "/proc/$pid/status"
    wait
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for size in $sizes; do
    for comments in none storm; do
        for path in $paths; do
            results=()
            for _ in $(seq "$runs"); do results+=("$(run_window "$path" "$size" "$work/$comments.json")"); done
            echo "$size $comments $path: ${results[*]} frames/s, median $(printf '%s\n' "${results[@]}" | median)"
        done
    done
done
for path in $paths; do
    echo "idle title screen, $path: $(idle_memory "$path") MB resident"
done
