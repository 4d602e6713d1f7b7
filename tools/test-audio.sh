# Sourced by test.sh: a private PulseAudio daemon with a null sink, so that the
# sound output and input are exercised for real on machines without a sound card.
start_private_pulseaudio() {
    if pactl info >/dev/null 2>&1; then
        return 0  # a sound server is already there
    fi
    command -v pulseaudio >/dev/null 2>&1 || return 0
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/lumaflux-xdg.XXXXXX)}"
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
}

stop_private_pulseaudio() {
    if [[ "${LUMAFLUX_PULSE_STARTED:-0}" == 1 ]]; then
        pulseaudio --kill >/dev/null 2>&1 || true
    fi
}
