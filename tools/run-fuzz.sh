#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of
# seconds (default 20) from its seed corpus, every input within a time limit
# (default 30 s). Exit status non-zero on a finding.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-20}"
per_input="${LUMAFLUX_FUZZ_INPUT_SECONDS:-30}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for fuzzer in build-fuzz/bin/fuzz_*; do
    name="$(basename "$fuzzer")"
    case "$name" in
        fuzz_comment_drawing) seeds=tests/fuzz/corpus_drawing ;;
        *) seeds=tests/fuzz/corpus ;;
    esac
    mkdir -p "$work/$name"
    cp "$seeds"/* "$work/$name/"
    echo "Fuzzing $name for ${seconds}s"
    "$fuzzer" -max_total_time="$seconds" -timeout="$per_input" -max_len=65536 -rss_limit_mb=2048 \
        -print_final_stats=0 "$work/$name" 2>&1 | tail -n 3
done
