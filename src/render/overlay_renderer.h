#pragma once
// The frame loop: throttled display refreshes compose the overlay surface from
// the video picture and the comments at the frame clock's frame time.
#include "comments/comment_store.h"
#include "comments/hook.h"
#include "render/comment_pass.h"
#include "render/frame_clock.h"
#include "render/frame_throttle.h"
#include "render/monotonic_clock.h"
#include "render/overlay_surface.h"
#include "render/playback_media.h"
#include "render/viewer_settings.h"

#include <QImage>
#include <QString>

#include <functional>

namespace lumaflux {

// What the frame loop calls outside the renderer, handed over once when the
// renderer is made. Unset hooks do nothing.
struct RendererHooks {
    Hook<void()> requestRefresh;                      // one callback at the next display refresh
    Hook<void(double frameTimeMs)> updateRealtimeLog; // the chat feed catches up
    Hook<bool()> isRecording;
    Hook<void()> stopRecording;
    Hook<void(const QString&)> setCurrentTimeText; // the stage's time read-out
    SpeechTrigger::SpeakHook speak;                // a comment reached: read it aloud
    Hook<void(const QImage&)> surfaceRedrawn;      // a frame was composed (the recorder takes it)
};

class OverlayRenderer {
public:
    // How long one live frame may spend making exact sprites before it draws
    // the rest from character pieces.
    static constexpr double kLiveSpriteBuildBudgetMs = 6;

    using SettingsSource = std::function<ViewerSettings()>;

    OverlayRenderer(CommentStore& store, PlaybackMedia& media, const MonotonicClock& clock, SettingsSource settings,
        RendererHooks hooks = {});

    // The display-refresh callback: requests the next one, then draws when due.
    void renderLoop(double now);
    // Composes one overlay picture.
    void renderFrame();
    // While set, frames only advance the clock and give lanes to the comments
    // that come into view, without drawing: replaying playback to a moment.
    void setPlaceOnly(bool placeOnly) { m_placeOnly = placeOnly; }

    // Media notifications.
    void onMediaEnded();
    void onMediaPlay() { m_clock.endExtension(); }
    // Another media was opened: it starts paused at 0, so an extension phase
    // of the last one ends and its lanes and smoothed time are forgotten.
    void onMediaOpened()
    {
        m_clock.reset();
        resetLaneState();
    }

    // Fits the surface to the stage's inner size and the media's picture size.
    bool resizeCanvas(QSize stageInnerSize) { return m_surface.resizeCanvas(stageInnerSize, m_media.naturalSize()); }

    void resetLaneState() { m_pass.lanes().resetLaneState(); }

    // Skip and recording start read and end the extension phase.
    FrameClock& frameClock() { return m_clock; }
    double extensionClockNow() const { return m_clock.extensionClock(m_monotonic.nowMs()); }

    const QImage& surface() const { return m_surface.image(); }
    OverlaySurface& overlaySurface() { return m_surface; }
    const OverlaySurface& overlaySurface() const { return m_surface; }
    CommentPass& commentPass() { return m_pass; }
    FrameThrottle& throttle() { return m_throttle; }
    double lastFrameTimeMs() const { return m_lastFrameTimeMs; }
    quint64 framesDrawn() const { return m_framesDrawn; }

private:
    FrameSettings readFrameSettings();
    double frameTime(const FrameSettings& settings);
    void drawComments(QImage& image, double commentTimeMs, const QRectF& vBox, const FrameSettings& settings);

    CommentStore& m_store;
    PlaybackMedia& m_media;
    const MonotonicClock& m_monotonic;
    SettingsSource m_settings;
    RendererHooks m_hooks;

    FrameThrottle m_throttle;
    FrameClock m_clock; // the frame time (the media engine keeps its own media clock)
    OverlaySurface m_surface;
    QImage m_commentLayer; // only while the comments are drawn less than opaque
    CommentPass m_pass;
    double m_lastFrameTimeMs = 0;
    quint64 m_framesDrawn = 0;
    bool m_placeOnly = false;
};

} // namespace lumaflux
