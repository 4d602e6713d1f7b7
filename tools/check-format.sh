#!/usr/bin/env bash
# Fails when a C++ file of the project drifts from .clang-format (run in CI).
# Usage: tools/check-format.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
