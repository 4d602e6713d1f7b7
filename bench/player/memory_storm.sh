#!/usr/bin/env bash
# Resident memory of the window playing a dense storm for MINUTES (default 10): a 720p
# video with sound and 20,000 comments a minute (about 330 a second: Japanese, emoji
# with skin tones, ZWJ sequences and flags, a wall of text now and then), the chat
# following them. Prints the resident memory every 10 s, then the figures at each minute and
# the slope over the run's second half.
# Usage: bench/player/memory_storm.sh [PROGRAM] [MINUTES]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$(realpath "${1:-$here/../../build/bin/lumaflux-radur}")"
minutes="${2:-10}"
work="$(mktemp -d)"
source "$here/../../tools/test-audio.sh"
start_private_pulseaudio
trap 'stop_private_pulseaudio; rm -rf "$work"' EXIT

ffmpeg -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440 \
    -t $((minutes * 60)) -c:v libx264 -preset ultrafast -crf 35 -pix_fmt yuv420p -c:a aac -shortest \
    "$work/clip.mp4"
python3 - "$work/storm.json" "$minutes" <<'EOF'
import json, random, sys
random.seed(11)
bodies = ["こんにちは！", "初見です よろしく", "wwwwwwww", "8888888", "(*´ω｀*)", "神回きた👏✨", "すごい🎉🎉",
          "ここ好き❤️", "👍🏻👍🏽👍🏿", "🇯🇵がんばれ", "🏳️‍🌈 👨‍👩‍👧 🙋‍♀️", "hello world this is a comment",
          "ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!", "長いコメント" * 12]
count = int(sys.argv[2]) * 20000
comments = [{"id": str(i), "no": i + 1, "vposMs": i * 3.0, "body": random.choice(bodies) + " #%d" % i,
             "commands": [], "userId": "u%d" % (i % 4999), "postedAt": "2024-05-01T09:30:00.000Z"}
            for i in range(count)]
json.dump({"data": {"threads": [{"comments": comments}]}}, open(sys.argv[1], "w"), ensure_ascii=False)
EOF

mkdir -p "$work/home"
HOME="$work/home" xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$work/clip.mp4" "$work/storm.json" \
    --window-size 1280x720 --action close-title --action play --quit-after $(((minutes * 60 + 5) * 1000)) \
    >/dev/null 2>&1 &
window=$!
sleep 2
player="$(pgrep -n -f "^$program $work/clip.mp4")"
samples=()
for ((t = 0; t <= minutes * 60; t += 10)); do
    rss="$(awk '/VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$player/status" 2>/dev/null || echo "-")"
    echo "$t s: $rss MB"
    samples+=("$rss")
    sleep 10
done
# Only the window: the sound server's keep-alive stream runs until the trap stops it.
wait "$window"

echo "at each minute (MB): $(for ((i = 0; i < ${#samples[@]}; i += 6)); do printf '%s ' "${samples[i]}"; done)"
# The slope over the second half of the run (the last 5 minutes of a 10-minute run).
last=$((${#samples[@]} - 1))
half=$((last / 2))
awk -v a="${samples[half]}" -v b="${samples[last]}" -v s="$(((last - half) * 10))" \
    'BEGIN { printf "second half: %s -> %s MB in %d s, %.3f MB a second\n", a, b, s, (b - a) / s }'
