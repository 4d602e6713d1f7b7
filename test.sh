#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, headless.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/install-deps.sh

# A fresh clone builds in a new folder: with paths taken relative to it, ccache
# finds the compilations of earlier clones and the build takes a minute, not twenty.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# In CI a compiler warning fails the build, and so does a file that drifts from
# the declared format, a colour named outside the theme or a qmllint warning.
werror=OFF
if [[ "${CI:-}" == true ]]; then
    werror=ON
    tools/check-format.sh
fi
cmake --preset release -DLUMAFLUX_BUILD_TESTS=ON -DLUMAFLUX_BUILD_BENCH=ON -DLUMAFLUX_WERROR=$werror
cmake --build --preset release
if [[ "${CI:-}" == true ]]; then
    tools/check-qml.sh build
fi

export QT_QPA_PLATFORM=offscreen
export LUMAFLUX_NO_SETTINGS=1 # every run of the player starts from the defaults
source tools/test-audio.sh
start_private_pulseaudio
trap stop_private_pulseaudio EXIT

# Every test says what it needs (tests/CMakeLists.txt): one without a label
# would be left out of the runs chosen by label.
unlabelled="$(ctest --preset release --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
print(" ".join(t["name"] for t in tests
               if not any(p["name"] == "LABELS" for p in t.get("properties", []))))')"
if [[ -n "$unlabelled" ]]; then
    echo "tests without a label: $unlabelled" >&2
    exit 1
fi

ctest --preset release --timeout 600 "$@"

# The tests labelled "sanitizers" (every "fast" one: comment data, rendering, the
# player's, the chat's and the read-out's logic, the command line) once more, built
# with AddressSanitizer and UBSan: a use after free may not crash a release build.
# The long media tests stay release-only.
if [[ "${LUMAFLUX_SKIP_ASAN:-0}" != 1 ]]; then
    cmake --preset asan -DLUMAFLUX_BUILD_TESTS=ON -DLUMAFLUX_WERROR=$werror >/dev/null
    mapfile -t sanitized < <(ctest --preset asan -L sanitizers --show-only=json-v1 |
        python3 -c 'import json, sys; print("\n".join(t["name"] for t in json.load(sys.stdin)["tests"]))')
    cmake --build --preset asan --target "${sanitized[@]}"
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --preset asan -L sanitizers --timeout 900
fi

# A short run of the fuzz targets when clang is present.
if command -v clang++ >/dev/null 2>&1 && [[ "${LUMAFLUX_SKIP_FUZZ:-0}" != 1 ]]; then
    tools/run-fuzz.sh 20
fi
