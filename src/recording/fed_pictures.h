#pragma once
// The feed's pictures as the frame composer asks for them: times only go
// forward, so "seek" steps on to the picture whose display span holds the time.
// The feed converts them at the frame's size on its own thread; drawing copies
// rows.
#include "media/frame_feed.h"
#include "render/frame_composer.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace lumaflux::recording {

class FedPictures final : public PictureSource {
public:
    FedPictures(media::FrameFeed& feed, QSize frameSize) : m_feed(feed), m_frameSize(frameSize) { }
    // The pictures fill the frame: the frame has the picture's shape, up to the rounding of its sides.
    QSize naturalSize() const override { return m_frameSize; }
    double duration() const override { return m_feed.duration(); }
    // Lines the pictures up with the movie's frames (frameSeconds apart from
    // `from` on). Taken at the frames' own times, a source whose pictures start
    // later than its sound (WebM and Matroska files start them after the sound
    // codec's delay) shows each picture up to a frame late. The pictures are
    // taken instead on a grid through the first picture at or after `from`,
    // moved by whole frames to within half a frame of `from`, when that is
    // nearer than the picture shown at `from` itself; comments and sound keep
    // the movie's own times.
    void alignTo(double from, double frameSeconds);
    bool seek(double seconds) override;
    void drawPicture(QImage& target, const QRect& rect) override;
    // The feed has no picture after the current one.
    bool ended() const { return m_ended && !m_haveNext; }

private:
    static constexpr double kTimeMargin = 1e-4; // time-base rounding

    bool pull(media::FrameFeed::Picture& picture);

    media::FrameFeed& m_feed;
    QSize m_frameSize;
    media::FrameFeed::Picture m_current, m_next;
    bool m_haveNext = false;
    bool m_ended = false;
    double m_offset = 0; // picture time minus movie time
};

} // namespace lumaflux::recording
