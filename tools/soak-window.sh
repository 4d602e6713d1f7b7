#!/usr/bin/env bash
# Uses the player in a real window as a viewer would, for SECONDS (default 600): a 720p
# video with sound under a storm of 20,000 comments in 60 s, read-out on, Space and the
# arrow keys, clicks on the picture and the seek bar, comments posted from the chat input,
# resizes, full screen, and two recordings, all driven with xdotool in a virtual display on a private sound server.
# Prints the resident memory every 10 s; fails when the player dies, exits with an
# error, leaves a temporary file behind, or a take is missing or unreadable.
# Usage: tools/soak-window.sh [SECONDS] [PROGRAM]   (PROGRAM: build/bin/lumaflux-radur;
# build-asan/bin/lumaflux-radur for the sanitizer build). LUMAFLUX_SOAK_KEEP=1 keeps the folder;
# LUMAFLUX_SOAK_SETTINGS=FILE starts the player with that settings file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:-600}"
program="$(realpath "${2:-$here/../build/bin/lumaflux-radur}")"
for tool in xdotool Xvfb ffmpeg ffprobe python3; do
    command -v "$tool" >/dev/null || { echo "soak: $tool is missing" >&2; exit 2; }
done
work="$(mktemp -d /tmp/lumaflux-soak.XXXXXX)"
source "$here/test-audio.sh"
start_private_pulseaudio
xvfb_pid=
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    stop_private_pulseaudio
    [[ "${LUMAFLUX_SOAK_KEEP:-0}" == 1 ]] && echo "soak: kept $work" || rm -rf "$work"
}
trap cleanup EXIT

echo "soak: making the video and the comments"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440 \
    -t 60 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
python3 - "$work/storm.json" <<'EOF'
import json, random, sys
random.seed(7)
bodies = ["こんにちは！", "初見です よろしく", "wwwwwwww", "8888888", "(*´ω｀*)", "神回きた👏✨", "すごい🎉🎉",
          "ここ好き❤️", "👍🏻👍🏽👍🏿", "🇯🇵がんばれ", "🏳️‍🌈 👨‍👩‍👧 🙋‍♀️", "hello world this is a comment",
          "長いコメント" * 12, "ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!"]
commands = [[], [], [], ["ue"], ["shita"], ["big"], ["small", "red"], ["naka", "cyan"]]
comments = [{"id": str(i), "no": i + 1, "vposMs": i * 3.0, "body": random.choice(bodies),
             "commands": random.choice(commands), "userId": "u%d" % (i % 997),
             "postedAt": "2024-05-01T09:30:00.000Z"} for i in range(20000)]
json.dump({"data": {"threads": [{"comments": comments}]}}, open(sys.argv[1], "w"), ensure_ascii=False)
EOF

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/home/Downloads"
# A settings file of the player's to start from (display settings, filters, ...).
if [[ -n "${LUMAFLUX_SOAK_SETTINGS:-}" ]]; then
    mkdir -p "$work/home/.config/lumaflux"
    cp "$LUMAFLUX_SOAK_SETTINGS" "$work/home/.config/lumaflux/lumaflux-radur.conf"
fi
# Leaks at exit (Qt's and fontconfig's caches) are not what this run looks for.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
HOME="$work/home" "$program" "$work/clip.mp4" "$work/storm.json" --window-size 1280x720 \
    --action close-title --action speech-on --action play --quit-after $(((seconds + 20) * 1000)) \
    >"$work/player.log" 2>&1 &
player=$!
exec 3>&2 2>"$work/xdotool.log" # xdotool warns about Xvfb's input focus at every key
window="$(xdotool search --sync --pid "$player" 2>/dev/null | tail -1)"
sleep 3

# A window that is being resized or leaving full screen may refuse a command: the next one goes on.
xdo() { xdotool "$@" || true; }
# Places in the 1280 x 720 window (its layout is fixed at that size).
click() { xdo mousemove --window "$window" "$1" "$2" click 1; }
normal_size() { xdo windowsize "$window" 1280 720; sleep 0.5; }
record_button() { xdo key --window "$window" Escape; normal_size; sleep 0.5; click 200 668; }
# A take is running while its temporary file is in the download folder; a stopped one
# is finished (its file named) a moment later.
take_running() { [[ -n "$(find "$work/home/Downloads" -maxdepth 1 -name '.recorded_comment_video*.part')" ]]; }
finished_takes() { find "$work/home/Downloads" -maxdepth 1 -name 'recorded_comment_video*.webm' | wc -l; }
start_take() {  # one click; again only when it did not land (no take after 10 s)
    for _ in 1 2 3; do
        for _ in $(seq 120); do take_running || break; sleep 0.25; done # the last one still finishing
        record_button
        for _ in $(seq 40); do take_running && return 0; sleep 0.25; done
    done
    return 1
}
stop_take() {  # a take that ended by itself (the video's end) needs no click
    local before
    before="$(finished_takes)"
    for _ in 1 2; do
        take_running || return 0
        record_button
        for _ in $(seq 240); do (($(finished_takes) > before)) && return 0; sleep 0.25; done
    done
    return 1
}

start=$(date +%s)
next_report=0
takes=0
failed_takes=0
take_ends=()
while :; do
    now=$(($(date +%s) - start))
    ((now >= seconds)) && break
    if ! kill -0 "$player" 2>/dev/null; then
        break
    fi
    if ((now >= next_report)); then
        rss="$(awk '/VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$player/status" 2>/dev/null || echo "?")"
        echo "soak: ${now} s, ${rss} MB resident"
        next_report=$((next_report + 10))
    fi
    # Two recordings, at a fifth and at three fifths of the run, each stopped 25 s later.
    if ((takes < 2 && now >= seconds * (1 + 2 * takes) / 5)); then
        takes=$((takes + 1))
        if start_take; then
            take_ends+=($((now + 25)))
            echo "soak: ${now} s, recording $takes started"
        else
            echo "soak: ${now} s, recording $takes did not start"
            failed_takes=$((failed_takes + 1))
        fi
    fi
    if ((${#take_ends[@]} > 0 && now >= take_ends[0])); then
        take_ends=("${take_ends[@]:1}")
        stop_take && echo "soak: ${now} s, recording stopped" || echo "soak: ${now} s, recording did not stop"
    fi
    case $((RANDOM % 13)) in
        0 | 1 | 2) xdo key --window "$window" space ;;
        3) xdo key --window "$window" Right ;;
        4) xdo key --window "$window" Left ;;
        5) click 480 300 ;;                           # the picture: play or pause
        6) click $((124 + RANDOM % 720)) 521 ;;       # the seek bar
        7) xdo windowsize "$window" $((900 + RANDOM % 900)) $((560 + RANDOM % 440)) ;;
        8) normal_size ;;
        9) normal_size; xdo mousemove --window "$window" 480 300; sleep 0.3; click 830 559 ;; # full screen
        10) xdo key --window "$window" Escape ;;
        11) sleep 1 ;;
        12) normal_size; click 1080 673; xdo type --window "$window" "初見です🏳️‍🌈👍🏽 "; xdo key --window "$window" Return
            click 480 300 ;; # a comment posted from the chat input; the picture takes the keys back
    esac
    sleep "0.$((RANDOM % 6))"
done

exec 2>&3
status=0
if kill -0 "$player" 2>/dev/null; then
    wait "$player" || status=$?
else
    wait "$player" || status=$?
    echo "soak: the player ended early"
fi
fail=0
if ((status != 0)); then
    echo "soak: FAILED: the player exited with status $status; its last words:"
    tail -n 30 "$work/player.log"
    fail=1
fi
leftovers="$(find "$work/home/Downloads" -name '*.part' | wc -l)"
if ((leftovers > 0)); then
    echo "soak: FAILED: $leftovers temporary file(s) left in the download folder"
    fail=1
fi
made=0
for take in "$work/home/Downloads"/recorded_comment_video*.webm; do
    [[ -f "$take" ]] || continue
    made=$((made + 1))
    if ! ffprobe -v error -show_entries format=duration -of csv=p=0 "$take" >/dev/null; then
        echo "soak: FAILED: $take cannot be read"
        fail=1
    fi
    echo "soak: take $(basename "$take"): $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$take") s"
done
if ((failed_takes > 0)); then
    echo "soak: FAILED: $failed_takes recording(s) could not be started"
    fail=1
fi
if ((made < takes - failed_takes)); then
    echo "soak: FAILED: $takes recordings started, $made saved"
    fail=1
fi
((fail == 0)) && echo "soak: passed: ${seconds} s, $takes recordings"
exit "$fail"
