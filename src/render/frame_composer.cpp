#include "render/frame_composer.h"

#include "render/frame_throttle.h"
#include "render/monotonic_clock.h"
#include "render/overlay_renderer.h"
#include "render/playback_media.h"

#include <limits>

namespace lumaflux {

namespace {

// The media as the frame loop sees it while playing: at a simulated position,
// showing the source's picture.
class ReplayMedia final : public PlaybackMedia {
public:
    explicit ReplayMedia(PictureSource& source) : m_source(source) { }
    double currentTime() const override { return position; }
    bool paused() const override { return false; }
    bool seeking() const override { return false; }
    bool ended() const override { return false; }
    MediaReadiness readiness() const override { return ready; }
    double playbackRate() const override { return 1; }
    double duration() const override { return m_source.duration(); }
    QSize naturalSize() const override { return m_source.naturalSize(); }
    void drawPicture(QImage& target, const QRect& rect) override { m_source.drawPicture(target, rect); }

    double position = 0;
    // Playing without a picture between composed frames; the picture only for them.
    MediaReadiness ready = MediaReadiness::FutureData;

private:
    PictureSource& m_source;
};

class ReplayClock final : public MonotonicClock {
public:
    double nowMs() const override { return now; }
    double now = 0;
};

} // namespace

struct FrameComposer::Private {
    Private(PictureSource& source, CommentStore& store, const ViewerSettings& s)
        : source(source), settings(s), media(source), renderer(store, media, clock, [this] { return settings; })
    {
    }
    PictureSource& source;
    ViewerSettings settings;
    ReplayMedia media;
    ReplayClock clock;
    OverlayRenderer renderer;
    qint64 nextLoopFrame = 0; // the next frame of the 120-a-second loop to run
};

FrameComposer::FrameComposer(PictureSource& source, CommentStore& store, const ViewerSettings& settings, QSize size)
    : d(std::make_unique<Private>(source, store, settings))
{
    // Frames made without a window have time: exact sprites for every comment, no pieces.
    d->renderer.commentPass().painter().setBuildBudgetMs(std::numeric_limits<double>::infinity());
    const QSize natural = source.naturalSize();
    const QSize stage = !size.isEmpty() ? size : !natural.isEmpty() ? natural : QSize(1280, 720);
    d->renderer.overlaySurface().resizeCanvas(stage, natural.isEmpty() ? stage : natural);
}

FrameComposer::~FrameComposer() = default;

QSize FrameComposer::frameSize() const
{
    return d->renderer.surface().size();
}

const QImage& FrameComposer::composeAt(double atSeconds)
{
    // The loop's frames up to this moment, placing comments as they come into view.
    const double atMs = atSeconds * 1000;
    d->renderer.setPlaceOnly(true);
    d->media.ready = MediaReadiness::FutureData;
    for (; double(d->nextLoopFrame) * FRAME_INTERVAL < atMs; ++d->nextLoopFrame) {
        d->clock.now = double(d->nextLoopFrame) * FRAME_INTERVAL;
        d->media.position = d->clock.now / 1000;
        d->renderer.renderFrame();
    }
    d->renderer.setPlaceOnly(false);
    d->media.ready = d->source.seek(atSeconds) ? MediaReadiness::EnoughData : MediaReadiness::Metadata;
    d->clock.now = atMs;
    d->media.position = atSeconds;
    d->renderer.renderFrame();
    return d->renderer.surface();
}

} // namespace lumaflux
