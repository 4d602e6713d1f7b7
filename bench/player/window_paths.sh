#!/usr/bin/env bash
# The window's frame rate on both scene graphs, as on a machine without a
# graphics card (the virtual display's OpenGL is Mesa's llvmpipe): a 1080p
# H.264 video playing with no comments and under a storm of about 300 comments,
# in a 1280 x 720 and a 1920 x 1080 window, RUNS runs each (default 3), 12 s a
# run, under each of LOADS (default "quiet cpu"): quiet, "cpu" a second process
# keeping one core busy (stress-ng --cpu 1, or a shell loop without it), "render-core"
# this program's render command in a loop kept to the last core (taskset), "render"
# the same free to use every core; then the resident memory of the idle title screen on
# each path. Prints each run's shown frames per second and the 95th percentile
# of the intervals between shown frames, and the medians of both.
# Usage: bench/player/window_paths.sh [PROGRAM] [RUNS] [SIZES] [PATHS] [LOADS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$(realpath "${1:-$here/../../build/bin/lumaflux-radur}")"
runs="${2:-3}"
sizes="${3:-1280x720 1920x1080}"
paths="${4:-hardware software}"
loads="${5:-quiet cpu}"
work="$(mktemp -d)"
source "$here/../../tools/test-audio.sh"
start_private_pulseaudio
busy=""
start_busy() {  # LOAD
    case "$1" in
        cpu)
            if command -v stress-ng >/dev/null; then
                stress-ng --cpu 1 --quiet &
            else
                while :; do :; done &
            fi
            busy=$!
            ;;
        render | render-core)
            local pin=()
            [[ "$1" == render-core ]] && pin=(taskset -c "$(($(nproc) - 1))")
            while :; do
                "${pin[@]}" "$program" render "$work/clip.mp4" "$work/storm.json" --size 1280x720 -o "$work/load.webm" \
                    >/dev/null 2>&1 || break
            done &
            busy=$!
            ;;
    esac
}
stop_busy() {
    if [[ -n "$busy" ]]; then
        pkill -P "$busy" 2>/dev/null || true
        kill "$busy" 2>/dev/null || true
        wait "$busy" 2>/dev/null || true
        busy=""
    fi
}
trap 'stop_busy; stop_private_pulseaudio; rm -rf "$work"' EXIT

ffmpeg -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440 \
    -t 20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
echo '[]' > "$work/none.json"
python3 "$here/storm.py" "$work/storm.json"

run_window() {  # PATH SIZE COMMENTS: 12 s of playback; prints "frames/s p95-interval-ms"
    local home="$work/home-$RANDOM"
    mkdir -p "$home"
    HOME="$home" xvfb-run -a -s "-screen 0 2560x1600x24" "$program" "$work/clip.mp4" "$3" --scene-graph "$1" \
        --window-size "$2" --action close-title --action play --quit-after 12000 --frame-stats 2>/dev/null |
        sed -n 's/.*(\([0-9.]*\) per second).*p95 \([0-9.]*\) ms.*/\1 \2/p'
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
            for load in $loads; do
                start_busy "$load"
                fps=()
                p95=()
                for _ in $(seq "$runs"); do
                    read -r f p < <(run_window "$path" "$size" "$work/$comments.json")
                    fps+=("$f")
                    p95+=("$p")
                done
                stop_busy
                echo "$size $comments $path $load: ${fps[*]} frames/s, median $(printf '%s\n' "${fps[@]}" | median);" \
                    "p95 intervals ${p95[*]} ms, median $(printf '%s\n' "${p95[@]}" | median)"
            done
        done
    done
done
for path in $paths; do
    echo "idle title screen, $path: $(idle_memory "$path") MB resident"
done
