#!/usr/bin/env bash
# Builds a release build and starts the player: ./run.sh [VIDEO] [COMMENTS.json]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/install-deps.sh
cmake --preset release -DLUMAFLUX_BUILD_TESTS=OFF -DLUMAFLUX_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release --target lumaflux-radur
exec build/bin/lumaflux-radur "$@"
