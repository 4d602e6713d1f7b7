#!/usr/bin/env bash
# What a listener hears of the read-out: the player opens a silent video whose sound
# has one 0.2 s beep at 0 s (the start of playback in the capture), with three short
# Japanese comments at 0.3, 1.2 and 2.5 s; the sound server's monitor is captured for
# 20 s. Prints when each stretch of speech is heard after the beep and how long it lasts,
# and each text's length said alone. speech-dispatcher is stopped first, so it starts
# cold as it does after a login.
#   viewer  (default) the viewer ticks "読み上げ" and presses Space a second later,
#           with xdotool in a virtual display;
#   at-play the read-out is switched on in the same instant as playback starts.
# Usage: bench/player/speech_heard.sh [PROGRAM] [viewer|at-play]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$(realpath "${1:-$here/../../build/bin/lumaflux-radur}")"
mode="${2:-viewer}"
work="$(mktemp -d)"
source "$here/../../tools/test-audio.sh"
start_private_pulseaudio
trap 'stop_private_pulseaudio; rm -rf "$work"' EXIT

ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=30 \
    -f lavfi -i "aevalsrc='if(lt(t,0.2),0.8*sin(2*PI*2000*t),0)':s=48000" \
    -t 12 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/clip.mp4"
texts=("こんにちは" "初見です" "すごい")
python3 - "$work/comments.json" "${texts[@]}" <<'EOF'
import json, sys
times = [300, 1200, 2500]
comments = [{"id": str(i), "no": i + 1, "vposMs": t, "body": b, "commands": [], "userId": "u"}
            for i, (t, b) in enumerate(zip(times, sys.argv[2:]))]
json.dump(comments, open(sys.argv[1], "w"), ensure_ascii=False)
EOF

parec --device=@DEFAULT_MONITOR@ --raw --format=s16le --rate=16000 --channels=1 --latency-msec=20 \
    >"$work/capture.raw" &
recorder=$!
sleep 0.5
mkdir -p "$work/home"
pkill -x speech-dispatcher 2>/dev/null || true
sleep 0.3
if [[ "$mode" == at-play ]]; then
    HOME="$work/home" xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$work/clip.mp4" "$work/comments.json" \
        --window-size 1280x720 --action close-title --action speech-on --action play --quit-after 20000 \
        >/dev/null 2>"${LUMAFLUX_SPEECH_TRACE:-/dev/null}" || true
else
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY="$display"
    for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
    HOME="$work/home" "$program" "$work/clip.mp4" "$work/comments.json" --window-size 1280x720 \
        --action close-title --quit-after 25000 >/dev/null 2>"${LUMAFLUX_SPEECH_TRACE:-/dev/null}" &
    player=$!
    window="$(xdotool search --sync --pid "$player" 2>/dev/null | tail -1)"
    sleep 3
    xdotool mousemove --window "$window" 322 622 click 1 2>/dev/null # the "読み上げ" box
    sleep 1
    xdotool key --window "$window" space 2>/dev/null
    wait "$player" || true
    kill "$xvfb" 2>/dev/null || true
fi
kill "$recorder"
wait "$recorder" 2>/dev/null || true
python3 - "$work/capture.raw" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data)
rate, window = 16000, 160  # 10 ms windows
loud = [max(abs(s) for s in samples[i:i + window]) > 600 for i in range(0, len(samples) - window, window)]
# Stretches of sound, joined across gaps shorter than 250 ms (pauses inside a word).
stretches, start, quiet = [], None, 0
for i, on in enumerate(loud + [False] * 30):
    if on:
        if start is None:
            start = i
        quiet = 0
    elif start is not None:
        quiet += 1
        if quiet >= 25:
            stretches.append((start, i - quiet + 1))
            start, quiet = None, 0
if not stretches:
    sys.exit("nothing was heard")
# The beep is told from speech by its pitch: a 2 kHz tone crosses zero 4,000 times a second.
def crossings(i):
    part = samples[i * window:(i + 1) * window]
    return sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0)) * rate / window
beeps = [s for s, e in stretches if 3500 < crossings(s + 2) < 4500]
if not beeps:
    sys.exit("the beep was not heard")
beep = beeps[0]
print("beep (playback at 0 s) at %.2f s of the capture" % (beep / 100))
for s, e in stretches:
    if s != beep:
        print("heard from %.2f s to %.2f s of playback (%.2f s)" % ((s - beep) / 100, (e - beep) / 100, (e - s) / 100))
EOF
# Each text said alone through speech-dispatcher, captured the same way: its full length.
for text in "${texts[@]}"; do
    parec --device=@DEFAULT_MONITOR@ --raw --format=s16le --rate=16000 --channels=1 --latency-msec=20 \
        >"$work/alone.raw" &
    recorder=$!
    sleep 0.3
    spd-say -w -l ja "$text"
    sleep 0.5
    kill "$recorder"
    wait "$recorder" 2>/dev/null || true
    python3 - "$work/alone.raw" "$text" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data)
loud = [i for i in range(0, len(samples) - 160, 160) if max(abs(s) for s in samples[i:i + 160]) > 600]
print("%s alone through speech-dispatcher: %.2f s" % (sys.argv[2], (loud[-1] - loud[0] + 160) / 16000 if loud else 0))
EOF
done
