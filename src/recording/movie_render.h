#pragma once
// The file render: a span of a video composed frame by frame with its comments,
// as playback from the start would show them, and encoded into a movie. Three
// stages run at once: the feed decodes ahead on its thread, the caller's thread
// composes, an encoder thread converts and encodes. The command that starts it
// reads the words, reports progress and owns the output file.
#include "recording/fed_pictures.h"
#include "recording/movie_writer.h"
#include "render/frame_composer.h"
#include "render/viewer_settings.h"

#include <QSize>
#include <QString>

#include <functional>

extern "C" {
#include <libavutil/rational.h>
}

namespace lumaflux {
class CommentStore;
namespace media {
class FrameFeed;
}
} // namespace lumaflux

namespace lumaflux::recording {

// The movie's frame size: the picture's shape (its natural size, with the
// sample aspect ratio and rotation applied) fitted into `asked` (or into the
// natural size itself), each side rounded once to the nearest even number
// within that box. The picture fills the frame.
QSize movieFrameSize(QSize asked, QSize natural);

// The frames of the movie: where they start, how fast they come, how many.
struct MovieSpan {
    double from = 0;        // seconds of the video
    AVRational rate{30, 1}; // frames a second
    qint64 total = 0;       // 0: the length is not known
    double frameRate() const { return av_q2d(rate); }
    double frameSeconds() const { return double(rate.den) / rate.num; }
};

// The span from `from` to `to` (-1: the video's end) at `fps` frames a second
// (0: the video's own rate; 30 when it has none).
MovieSpan movieSpan(const media::FrameFeed& feed, double from, double to, double fps);

struct MovieRenderHooks {
    std::function<bool()> stopRequested;  // asked before each frame
    std::function<void()> frameToKeep;    // a frame is on its way into the file
    std::function<void(qint64)> progress; // frames encoded so far
};

class MovieRender {
public:
    // Starts the feed at the frame's size and lines its pictures up with the
    // span's frames. The feed is open at span.from.
    MovieRender(media::FrameFeed& feed, CommentStore& store, const ViewerSettings& settings, QSize frameSize,
        const MovieSpan& span);

    QSize frameSize() const { return m_composer.frameSize(); }
    // The writer's options for this movie, with the video's own sound.
    MovieOptions movieOptions(MovieContainer container, int crf, const QString& soundSource) const;

    // Composes and encodes until the span ends, the video has no more pictures
    // (an unknown length), a stop is asked or the encoder fails. Returns the
    // number of frames encoded; `encoderFailed` tells the last case.
    qint64 run(MovieWriter& writer, const MovieRenderHooks& hooks, bool& encoderFailed);

private:
    FedPictures m_pictures;
    FrameComposer m_composer;
    MovieSpan m_span;
};

} // namespace lumaflux::recording
