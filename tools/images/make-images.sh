#!/usr/bin/env bash
# Writes the generated images into assets/ and icons/, then shrinks the PNG
# files without changing a pixel or their 8-bit RGBA form:
#   tools/images/make-images.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build="${1:-build}"
cmake --build "$build" --target make_images
mkdir -p assets icons
"$build/bin/make_images" assets icons
if command -v optipng >/dev/null; then
    optipng -quiet -o5 -nc -nb assets/*.png icons/*.png
fi
