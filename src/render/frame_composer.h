#pragma once
// Composes overlay frames (picture and comments) without a window, stepping the
// frame loop forward the way playback from the start would: between two composed
// frames the loop runs at 120 frames a second, giving lanes to the comments that
// come into view, so that a frame at any moment shows the same lanes as the
// window would. The snapshot composes one frame with it, the render command one
// per frame of the output.
#include "comments/comment_store.h"
#include "render/viewer_settings.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

namespace lumaflux {

// Where the composer takes its video picture from (a decoder in the program,
// a flat picture in tests).
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual QSize naturalSize() const = 0;
    virtual double duration() const = 0;   // seconds; NaN when unknown
    virtual bool seek(double seconds) = 0; // false when there is no picture there
    virtual void drawPicture(QImage& target, const QRect& rect) = 0;
};

class FrameComposer {
public:
    // The surface is fitted into `size` (the picture's natural size when empty,
    // 1280 x 720 when the source has none).
    FrameComposer(PictureSource& source, CommentStore& store, const ViewerSettings& settings, QSize size = {});
    ~FrameComposer();
    FrameComposer(const FrameComposer&) = delete;
    FrameComposer& operator=(const FrameComposer&) = delete;

    // The size of the composed frames.
    QSize frameSize() const;

    // Runs the frame loop on to atSeconds (times must not go back), asks the
    // source for its picture there and composes the frame. The image stays
    // valid until the next call.
    const QImage& composeAt(double atSeconds);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace lumaflux
