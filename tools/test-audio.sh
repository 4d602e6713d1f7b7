# Sourced by test.sh: a private PulseAudio daemon with a null sink, so that the
# sound output and input are exercised for real on machines without a sound card.
#
# The null sink renders 2 s of sound ahead whenever no stream asks for a low latency,
# and a stream that connects then waits up to those 2 s before it is played. A silent
# low-latency stream (pacat) therefore stays connected while the tests run, and the
# start waits until the sink's latency has come down, so that players start at once.
start_private_pulseaudio() {
    if pactl info >/dev/null 2>&1; then
        return 0  # a sound server is already there
    fi
    command -v pulseaudio >/dev/null 2>&1 || return 0
    if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
        export XDG_RUNTIME_DIR="$(mktemp -d /tmp/lumaflux-xdg.XXXXXX)"
        LUMAFLUX_PULSE_XDG="$XDG_RUNTIME_DIR"
    fi
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    LUMAFLUX_PULSE_STARTED=1
    pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false --disallow-exit \
        -n --load="module-null-sink sink_name=lumaflux_null" \
        --load="module-native-protocol-unix" >/dev/null 2>&1 || true
    for _ in $(seq 50); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    pactl set-default-sink lumaflux_null >/dev/null 2>&1 || true
    pactl set-default-source lumaflux_null.monitor >/dev/null 2>&1 || true
    if command -v pacat >/dev/null 2>&1 && pactl info >/dev/null 2>&1; then
        pacat --playback --raw --rate=48000 --channels=2 --format=s16le --latency-msec=10 \
            --client-name=lumaflux-keepalive /dev/zero >/dev/null 2>&1 &
        LUMAFLUX_PULSE_KEEPALIVE=$!
        for _ in $(seq 40); do
            local latency
            latency="$(pactl list sinks 2>/dev/null | sed -n 's/^\s*Latency: \([0-9]*\) usec.*/\1/p' | head -1 || true)"
            [[ -n "$latency" && "$latency" -lt 100000 ]] && break
            sleep 0.1
        done
    fi
}

stop_private_pulseaudio() {
    if [[ -n "${LUMAFLUX_PULSE_KEEPALIVE:-}" ]]; then
        kill "$LUMAFLUX_PULSE_KEEPALIVE" >/dev/null 2>&1 || true
        wait "$LUMAFLUX_PULSE_KEEPALIVE" 2>/dev/null || true
        LUMAFLUX_PULSE_KEEPALIVE=
    fi
    if [[ "${LUMAFLUX_PULSE_STARTED:-0}" == 1 ]]; then
        pulseaudio --kill >/dev/null 2>&1 || true
        LUMAFLUX_PULSE_STARTED=0
    fi
    if [[ -n "${LUMAFLUX_PULSE_XDG:-}" ]]; then
        rm -rf "$LUMAFLUX_PULSE_XDG"
        LUMAFLUX_PULSE_XDG=
    fi
}
