#pragma once
// The overlay renderer's view of the media player.
#include "media/video_player.h"
#include "render/playback_media.h"

#include <cstddef>
#include <iterator>

namespace lumaflux {

// The two switches below list every value of their enum: a value added to either
// enum without a case here stops the build.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
#endif

// The player's ready state as the overlay's readiness level of the same meaning.
constexpr MediaReadiness toMediaReadiness(VideoPlayer::ReadyState state)
{
    switch (state) {
    case VideoPlayer::HaveNothing: return MediaReadiness::Nothing;
    case VideoPlayer::HaveMetadata: return MediaReadiness::Metadata;
    case VideoPlayer::HaveCurrentData: return MediaReadiness::CurrentData;
    case VideoPlayer::HaveFutureData: return MediaReadiness::FutureData;
    case VideoPlayer::HaveEnoughData: return MediaReadiness::EnoughData;
    }
    return MediaReadiness::Nothing; // not a state the player reports
}

namespace readiness_check {

// The way back, only to check that the mapping misses no readiness level.
constexpr VideoPlayer::ReadyState toReadyState(MediaReadiness level)
{
    switch (level) {
    case MediaReadiness::Nothing: return VideoPlayer::HaveNothing;
    case MediaReadiness::Metadata: return VideoPlayer::HaveMetadata;
    case MediaReadiness::CurrentData: return VideoPlayer::HaveCurrentData;
    case MediaReadiness::FutureData: return VideoPlayer::HaveFutureData;
    case MediaReadiness::EnoughData: return VideoPlayer::HaveEnoughData;
    }
    return VideoPlayer::HaveNothing;
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

struct Level {
    VideoPlayer::ReadyState state;
    MediaReadiness readiness;
};

// Both enums from the lowest level to the highest, paired by meaning.
inline constexpr Level kLevels[] = {
    {VideoPlayer::HaveNothing, MediaReadiness::Nothing},
    {VideoPlayer::HaveMetadata, MediaReadiness::Metadata},
    {VideoPlayer::HaveCurrentData, MediaReadiness::CurrentData},
    {VideoPlayer::HaveFutureData, MediaReadiness::FutureData},
    {VideoPlayer::HaveEnoughData, MediaReadiness::EnoughData},
};

constexpr bool pairsMapBothWays()
{
    for (const Level& level : kLevels) {
        if (toMediaReadiness(level.state) != level.readiness || toReadyState(level.readiness) != level.state)
            return false;
    }
    return true;
}

// Readers compare levels with < and >=, so both enums must rise in the same order.
constexpr bool bothRise()
{
    for (std::size_t i = 1; i < std::size(kLevels); ++i) {
        if (!(kLevels[i - 1].state < kLevels[i].state) || !(kLevels[i - 1].readiness < kLevels[i].readiness))
            return false;
    }
    return true;
}

static_assert(pairsMapBothWays(), "a ready state maps to a readiness level of another meaning");
static_assert(bothRise(), "the ready states and the readiness levels no longer rise in the same order");

} // namespace readiness_check

class VideoPlaybackMedia final : public PlaybackMedia {
public:
    explicit VideoPlaybackMedia(VideoPlayer& player) : m_player(player) { }
    double currentTime() const override { return m_player.currentTime(); }
    bool paused() const override { return m_player.paused(); }
    bool seeking() const override { return m_player.seeking(); }
    bool ended() const override { return m_player.ended(); }
    MediaReadiness readiness() const override
    {
        return toMediaReadiness(VideoPlayer::ReadyState(m_player.readyState()));
    }
    double playbackRate() const override { return m_player.playbackRate(); }
    double duration() const override { return m_player.duration(); }
    QSize naturalSize() const override { return m_player.naturalSize(); }
    void drawPicture(QImage& target, const QRect& rect) override { m_player.drawPicture(target, rect); }

private:
    VideoPlayer& m_player;
};

} // namespace lumaflux
