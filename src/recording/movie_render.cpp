/*
 * Works out a movie's frame size and frame times, then composes and encodes side by side. The
 * calling thread composes one frame after another and pushes copies into a queue; the encoder
 * thread pops them and passes them to the MovieWriter, reporting back through a counter and a
 * failure flag. run() joins that thread before it returns, so the caller can finish the writer
 * without sharing it.
 */
#include "recording/movie_render.h"

#include "comments/comment_store.h"
#include "media/frame_feed.h"
#include "recording/picture_queue.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace lumaflux::recording {

namespace {

// What --fps means: the NTSC rates as people write them (29.97, 23.976, 59.94)
// are the exact 1000/1001 fractions; anything else as given.
AVRational frameRateFor(double fps)
{
    for (const int whole : {24, 30, 48, 60, 120, 240}) {
        const double ntsc = whole * 1000.0 / 1001.0;
        // The tolerance takes in a rate written with two decimals but not the whole one: 29.97
        // lies 0.00003 from 30000/1001, while 24 lies 0.024 from 24000/1001 and goes on to av_d2q.
        if (std::abs(fps - ntsc) < 0.006)
            return AVRational{whole * 1000, 1001};
    }
    return av_d2q(fps, 1001000);
}

// Sides rounded once to an even number (4:2:0 pictures have even sides), the
// nearest one that stays within `limit`.
int evenSide(double exact, int limit)
{
    // For 853.33 and a limit of 853 the nearest even number is 854, which the limit brings down to
    // 852.
    const int nearest = 2 * int(std::floor(exact / 2 + 0.5));
    return std::max(2, std::min(nearest, limit & ~1));
}

} // namespace

QSize movieFrameSize(QSize asked, QSize natural)
{
    if (natural.isEmpty())
        return asked.isEmpty() ? QSize(1280, 720)
                               : QSize(evenSide(asked.width(), asked.width()), evenSide(asked.height(), asked.height()));
    const QSize box = !asked.isEmpty() ? asked : natural;
    const double aspect = double(natural.width()) / natural.height();
    if (aspect > double(box.width()) / box.height())
        return QSize(evenSide(box.width(), box.width()), evenSide(box.width() / aspect, box.height()));
    return QSize(evenSide(box.height() * aspect, box.width()), evenSide(box.height(), box.height()));
}

MovieSpan movieSpan(const media::FrameFeed& feed, double from, double to, double fps)
{
    MovieSpan span;
    span.from = from;
    const double duration = feed.videoDuration();
    const double end = to >= 0 ? std::min(to, duration) : duration;
    span.rate = fps > 0 ? frameRateFor(fps) : feed.frameRate();
    if (span.rate.num <= 0 || span.rate.den <= 0)
        span.rate = AVRational{30, 1};
    // A thousandth of a frame is taken off before rounding up, so ten seconds at 30 frames a
    // second give 300 frames even when the product comes out a hair above. A known length gives at
    // least one frame, because 0 stands for an unknown one.
    span.total = std::isfinite(end) ? std::max<qint64>(1, qint64(std::ceil((end - from) * span.frameRate() - 1e-3))) : 0;
    return span;
}

MovieRender::MovieRender(
    media::FrameFeed& feed, CommentStore& store, const ViewerSettings& settings, QSize frameSize, const MovieSpan& span)
    : m_pictures(feed, frameSize), m_composer(m_pictures, store, settings, frameSize), m_span(span)
{
    feed.start(frameSize); // the picture fills the whole frame
    m_pictures.alignTo(span.from, span.frameSeconds());
}

MovieOptions MovieRender::movieOptions(MovieContainer container, int crf, const QString& soundSource) const
{
    MovieOptions movie;
    movie.container = container;
    movie.size = m_composer.frameSize();
    movie.rateNum = m_span.rate.num;
    movie.rateDen = m_span.rate.den;
    movie.crf = crf;
    // Twice as many encoder threads as cores: x264's frame threads then keep
    // every core busy while the composing thread waits for a picture.
    movie.threads = std::clamp(2 * QThread::idealThreadCount(), 2, 16);
    movie.soundSource = soundSource;
    movie.soundFrom = m_span.from;
    movie.endSeconds = m_span.total > 0 ? double(m_span.total) / m_span.frameRate()
                                        : std::numeric_limits<double>::infinity();
    return movie;
}

qint64 MovieRender::run(MovieWriter& writer, const MovieRenderHooks& hooks, bool& encoderFailed)
{
    PictureQueue queue;
    std::atomic<qint64> encoded{0};
    std::atomic<bool> failed{false};
    std::thread encoder([&] {
        QImage picture;
        while (queue.pop(picture)) {
            if (!writer.writePicture(picture, encoded.load())) {
                failed.store(true);
                queue.abandon();
                return;
            }
            encoded.fetch_add(1);
        }
    });

    const qint64 total = m_span.total;
    for (qint64 composed = 0; total == 0 || composed < total; ++composed) {
        if (hooks.stopRequested() || failed.load())
            break;
        // Computed from the frame's number, not added up, so rounding does not build up over a
        // long movie.
        const double t = m_span.from + double(composed) * m_span.rate.den / m_span.rate.num;
        const QImage& frame = m_composer.composeAt(t);
        // Composing at t is what moves the pictures on, so the end is looked for after it.
        if (total == 0 && m_pictures.ended() && composed > 0)
            break; // an unknown length: the video has no more pictures
        if (!queue.push(frame.copy()))
            break;
        hooks.frameToKeep();
        hooks.progress(encoded.load());
    }
    queue.close();
    // Both results are read after the join, when the encoder thread can no longer change them.
    encoder.join();
    encoderFailed = failed.load();
    return encoded.load();
}

} // namespace lumaflux::recording
