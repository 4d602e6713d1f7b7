#pragma once
// The overlay renderer's view of the media player.
#include "playback_media.h"
#include "video_player.h"

namespace lumaflux {

class VideoPlaybackMedia final : public PlaybackMedia {
public:
    explicit VideoPlaybackMedia(VideoPlayer& player) : m_player(player) {}
    double currentTime() const override { return m_player.currentTime(); }
    bool paused() const override { return m_player.paused(); }
    bool seeking() const override { return m_player.seeking(); }
    bool ended() const override { return m_player.ended(); }
    MediaReadiness readiness() const override { return MediaReadiness(m_player.readyState()); }
    double playbackRate() const override { return m_player.playbackRate(); }
    double duration() const override { return m_player.duration(); }
    QSize naturalSize() const override { return m_player.naturalSize(); }
    void drawPicture(QImage& target, const QRect& rect) override { m_player.drawPicture(target, rect); }

private:
    VideoPlayer& m_player;
};

} // namespace lumaflux
