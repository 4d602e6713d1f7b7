#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, headless.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/install-deps.sh

cmake --preset release -DLUMAFLUX_BUILD_TESTS=ON -DLUMAFLUX_BUILD_BENCH=ON
cmake --build --preset release

export QT_QPA_PLATFORM=offscreen
source tools/test-audio.sh
start_private_pulseaudio
trap stop_private_pulseaudio EXIT

ctest --preset release --timeout 600 "$@"

# The live drawing path under a comment storm once more, built with
# AddressSanitizer and UBSan: a use after free there may not crash a release build.
if [[ "${LUMAFLUX_SKIP_ASAN:-0}" != 1 ]]; then
    cmake --preset asan -DLUMAFLUX_BUILD_TESTS=ON >/dev/null
    cmake --build --preset asan --target test_render_live_storm
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --preset asan -R '^test_render_live_storm$' --timeout 900
fi

# A short run of the fuzz targets when clang is present.
if command -v clang++ >/dev/null 2>&1 && [[ "${LUMAFLUX_SKIP_FUZZ:-0}" != 1 ]]; then
    tools/run-fuzz.sh 20
fi
