#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, headless.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/install-deps.sh

# In CI a compiler warning fails the build.
werror=OFF
[[ "${CI:-}" == true ]] && werror=ON
cmake --preset release -DLUMAFLUX_BUILD_TESTS=ON -DLUMAFLUX_BUILD_BENCH=ON -DLUMAFLUX_WERROR=$werror
cmake --build --preset release

export QT_QPA_PLATFORM=offscreen
source tools/test-audio.sh
start_private_pulseaudio
trap stop_private_pulseaudio EXIT

ctest --preset release --timeout 600 "$@"

# The fast test programs once more, built with AddressSanitizer and UBSan
# (comment data, rendering with the live storm, the player's, the chat's and the
# read-out's logic): a use after free may not crash a release build. The long media
# tests stay release-only.
if [[ "${LUMAFLUX_SKIP_ASAN:-0}" != 1 ]]; then
    sanitized=(test_json test_comment_rules test_comment_import test_comment_export test_comment_store test_comment_id_set
               test_comment_library test_local_path test_render_frame_loop test_render_geometry_lanes
               test_render_comment_drawing test_render_text_effects test_render_sprite_cache
               test_render_sprite_compositor test_render_live_storm test_render_emoji_fallback
               test_render_colour_faces test_render_long_comments test_comment_table
               test_stage_controller test_settings test_chat_identity test_chat_feed test_chat_posting
               test_comment_text
               test_recording_parts test_yuv_picture test_soft_looks test_glass_looks test_render_overlay_item
               test_speech_reader test_playback_storm)
    cmake --preset asan -DLUMAFLUX_BUILD_TESTS=ON -DLUMAFLUX_WERROR=$werror >/dev/null
    cmake --build --preset asan --target "${sanitized[@]}"
    pattern="^($(IFS='|'; echo "${sanitized[*]}"))\$"
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --preset asan -R "$pattern" --timeout 900
fi

# A short run of the fuzz targets when clang is present.
if command -v clang++ >/dev/null 2>&1 && [[ "${LUMAFLUX_SKIP_FUZZ:-0}" != 1 ]]; then
    tools/run-fuzz.sh 20
fi
