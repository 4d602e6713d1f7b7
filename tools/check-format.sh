#!/usr/bin/env bash
# Fails when a C++ file of the project drifts from .clang-format, or a QML
# file names a colour of its own instead of the theme's (run in CI).
# Usage: tools/check-format.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# The look's colours are named once, in the theme: a colour written into any
# other QML file is refused ("transparent", no colour at all, is not one).
literals="$(git ls-files -z 'src/*.qml' | grep -zv '^src/ui/Theme.qml$' |
    xargs -0 grep -nE '"#[0-9a-fA-F]{3,8}"|Qt\.(rgba|rgb|hsla|hsva)\(|"(white|black|gray|grey|red|green|blue|yellow)"' || true)"
if [[ -n "$literals" ]]; then
    echo "colours outside src/ui/Theme.qml:" >&2
    echo "$literals" >&2
    exit 1
fi
