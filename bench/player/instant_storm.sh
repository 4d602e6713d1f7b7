#!/usr/bin/env bash
# A storm at one instant: 100,000 comments all at 1000 ms (instant_storm.py)
# over a generated 8 s clip (1280 x 720, 30 fps, H.264 with a 440 Hz tone).
# Renders it RUNS times (default 3) under /usr/bin/time -v and prints each run's
# wall time and peak resident memory and their medians; then plays it in the
# window (software scene graph, 1280 x 720, on Xvfb, 12 s) RUNS times and
# prints the window's frame timing.
# Usage: bench/player/instant_storm.sh [PROGRAM] [RUNS]
# Files go to $LUMAFLUX_BENCH_DIR (default /tmp/lumaflux-bench).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$(realpath "${1:-$here/../../build/bin/lumaflux-radur}")"
runs="${2:-3}"
work="${LUMAFLUX_BENCH_DIR:-/tmp/lumaflux-bench}"
mkdir -p "$work"
clip="$work/instant-720p30-8s.mp4"
storm="$work/instant-storm-100000.json"
[[ -f "$clip" ]] || ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=8" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=8" \
    -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac -b:a 160k "$clip"
[[ -f "$storm" ]] || python3 "$here/instant_storm.py" "$storm" 100000 1000

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

walls=() peaks=()
for _ in $(seq "$runs"); do
    /usr/bin/time -v "$program" render "$clip" "$storm" -o "$work/instant-out.mp4" >/dev/null 2>"$work/instant-time.log"
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/instant-time.log" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/instant-time.log")
    walls+=("$wall") peaks+=("$((peak / 1024))")
    echo "render: ${wall} s, peak ${peaks[-1]} MB resident"
done
echo "render median: $(printf '%s\n' "${walls[@]}" | median) s, peak $(printf '%s\n' "${peaks[@]}" | median) MB"

source "$here/../../tools/test-audio.sh"
start_private_pulseaudio
trap stop_private_pulseaudio EXIT
for _ in $(seq "$runs"); do
    home="$(mktemp -d)"
    HOME="$home" xvfb-run -a -s "-screen 0 2560x1600x24" "$program" "$clip" "$storm" --scene-graph software \
        --window-size 1280x720 --action close-title --action play --quit-after 12000 --frame-stats 2>/dev/null |
        grep -a "frame stats" || true
    rm -rf "$home"
done
