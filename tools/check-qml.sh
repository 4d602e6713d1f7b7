#!/usr/bin/env bash
# Fails when qmllint warns about any QML file of the program (run in CI, after
# the build, whose folder holds the modules' type information).
# Usage: tools/check-qml.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
qmllint="$(qtpaths6 --query QT_HOST_BINS)/qmllint"
mapfile -d '' files < <(git ls-files -z 'src/*.qml')
"$qmllint" -I "$build" "${files[@]}"
