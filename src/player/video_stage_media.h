/*
 * Hands each call of the stage straight to the video player and keeps no state of its own, so the
 * stage always sees the player's present values.
 */
#pragma once
// The stage's view of the media player.
#include "media/video_player.h"
#include "player/stage_media.h"

namespace lumaflux {

class VideoStageMedia final : public StageMedia {
public:
    explicit VideoStageMedia(VideoPlayer& player) : m_player(player) { }
    bool hasSource() const override { return m_player.hasSource(); }
    bool paused() const override { return m_player.paused(); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    double currentTime() const override { return m_player.currentTime(); }
    void setCurrentTime(double seconds) override { m_player.setCurrentTime(seconds); }
    double duration() const override { return m_player.duration(); }

private:
    // Not owned: the player must outlive this adapter.
    VideoPlayer& m_player;
};

} // namespace lumaflux
