#include "render/snapshot.h"

#include "render/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace lumaflux {

namespace {

// How long after the video's end and the last comment's end the picture is
// known to be still.
constexpr double kSettledMarginS = 1;

// A source whose picture is always the one at a fixed moment, whatever time
// the composer asks for.
class PictureAtMoment final : public PictureSource {
public:
    PictureAtMoment(PictureSource& source, double seconds) : m_source(source), m_seconds(seconds) { }
    QSize naturalSize() const override { return m_source.naturalSize(); }
    double duration() const override { return m_source.duration(); }
    bool seek(double) override { return m_source.seek(m_seconds); }
    void drawPicture(QImage& target, const QRect& rect) override { m_source.drawPicture(target, rect); }

private:
    PictureSource& m_source;
    double m_seconds;
};

} // namespace

QImage renderSnapshot(
    PictureSource& source, CommentStore& store, const ViewerSettings& settings, double atSeconds, QSize size)
{
    // Once the video and every comment have ended nothing moves any more: a
    // later moment is the frame just after that, with the picture of the moment
    // asked for, and the frame loop is not replayed up to it.
    const double videoEnd = source.duration();
    const double commentsEnd = (getMaxFinishTimeMs(store.comments(), speedFactorFrom(settings.commentSpeed))
                                   + settings.display.offsetMs())
        / 1000;
    const double settled = std::max(std::isfinite(videoEnd) ? videoEnd : 0.0, commentsEnd) + kSettledMarginS;
    if (atSeconds <= settled) {
        FrameComposer composer(source, store, settings, size);
        return composer.composeAt(atSeconds).copy();
    }
    PictureAtMoment picture(source, atSeconds);
    FrameComposer composer(picture, store, settings, size);
    return composer.composeAt(settled).copy();
}

} // namespace lumaflux
