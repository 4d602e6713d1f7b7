#!/bin/sh
# Speed of the headless render against burning the same storm in with the ffmpeg
# command line (an .ass file of simple outlined scrolling lines and its
# `subtitles` filter): a generated 1280 x 720, 30 fps clip with a 440 Hz tone, a
# storm of some 300 comments in view at once, plain and with the "neon" and
# "rotate" effects, to .webm and to .mp4. Prints frames a second and speed
# against real time, the median of REPS runs of each job.
#
#   bench/player/render_speed.sh [BUILD_DIR]
#   LENGTH=60 REPS=3 (defaults); LENGTH=10 REPS=1 for a quick look; REF_REPS
#   (default REPS) runs of the slow ffmpeg reference jobs; ONLY=PATTERN runs only
#   the jobs whose names match it (grep -E), e.g. ONLY=webm.
# Files go to $LUMAFLUX_BENCH_DIR (default /tmp/lumaflux-bench).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
program=$build/bin/lumaflux-radur
length=${LENGTH:-60}
reps=${REPS:-3}
ref_reps=${REF_REPS:-$reps}
work=${LUMAFLUX_BENCH_DIR:-/tmp/lumaflux-bench}
mkdir -p "$work"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }

clip=$work/render-720p30-${length}s.mp4
storm=$work/render-storm-${length}s.json
subs=$work/render-storm-${length}s.ass
frames=$((length * 30))

if [ ! -f "$clip" ]; then
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$length" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$length" \
        -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac -b:a 160k "$clip"
fi
# 80 new comments a second, each in view about 4 s: some 300 at once.
[ -f "$storm" ] || python3 "$here/storm.py" "$storm" $((length * 80))

# The reference's subtitles: the same comments as single outlined lines that cross
# the picture from right to left in 4 s, on 11 rows.
if [ ! -f "$subs" ]; then
    python3 - "$storm" "$subs" <<'PY'
import json, sys
comments = json.load(open(sys.argv[1], encoding="utf-8"))["data"]["threads"][0]["comments"]
def ts(ms):
    cs = int(round(ms / 10)); return "%d:%02d:%02d.%02d" % (cs // 360000, cs // 6000 % 60, cs // 100 % 60, cs % 100)
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("[Script Info]\nScriptType: v4.00+\nPlayResX: 1280\nPlayResY: 720\nWrapStyle: 2\n\n"
              "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
              "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
              "Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
              "Style: C,Noto Sans CJK JP,54,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,1,0,0,0,100,100,0,0,1,"
              "3,0,7,0,0,0,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
              "Effect, Text\n")
    for i, c in enumerate(comments):
        y = (i % 11) * 64
        width = len(c["body"]) * 54
        out.write("Dialogue: 0,%s,%s,C,,0,0,0,,{\\move(1280,%d,%d,%d)}%s\n"
                  % (ts(c["vposMs"]), ts(c["vposMs"] + 4000), y, -width, y, c["body"]))
PY
fi

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# job NAME COMMAND...: runs it REPS times, prints the median wall time as fps and speed.
job() {
    name=$1; shift
    if [ -n "${ONLY:-}" ] && ! echo "$name" | grep -Eq "$ONLY"; then
        return 0
    fi
    : > "$work/times"
    i=0
    while [ $i -lt "$reps" ]; do
        start=$(now)
        "$@" > /dev/null 2> "$work/last.log" || { cat "$work/last.log" >&2; exit 1; }
        end=$(now)
        echo "$end - $start" | bc -l >> "$work/times"
        i=$((i + 1))
    done
    wall=$(median < "$work/times")
    printf '%-28s %8.1f fps %7.2fx real time  (median of %d, %.1f s)\n' "$name" \
        "$(echo "$frames / $wall" | bc -l)" "$(echo "$length / $wall" | bc -l)" "$reps" "$wall"
}

echo "$length s of 1280 x 720 at 30 fps, $(nproc) cores"
for ext in webm mp4; do
    for effect in none neon rotate; do
        job "render $effect .$ext" "$program" render "$clip" "$storm" --effect "$effect" -o "$work/out-$effect.$ext"
    done
done
reps=$ref_reps
job "ffmpeg subtitles .webm" ffmpeg -v error -y -i "$clip" -vf "subtitles=$subs" \
    -c:v libvpx-vp9 -deadline realtime -speed 9 -row-mt 1 -tile-columns 2 -lag-in-frames 0 -crf 33 -b:v 0 -c:a libopus \
    "$work/out-ass.webm"
job "ffmpeg subtitles .mp4" ffmpeg -v error -y -i "$clip" -vf "subtitles=$subs" \
    -c:v libx264 -preset superfast -x264-params subme=0:b-adapt=0 -crf 21 -c:a copy -movflags +faststart \
    "$work/out-ass.mp4"
