/*
 * Decodes one video on a worker thread and hands its pictures over through a bounded queue. open()
 * prepares the source, start() launches run(), and next() takes pictures until the queue is empty
 * and the worker has ended. One mutex guards the queue and the ended and stop flags, and one
 * condition variable serves both the wait for room and the wait for a picture.
 */
#include "media/frame_feed.h"

#include "media/frame_converter.h"
#include "media/media_source.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace lumaflux::media {

struct FrameFeed::Private {
    MediaSource source;
    QString error;
    AVRational rate{0, 1};

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Picture> queue;
    QSize pictureSize;
    bool ended = false; // the thread has queued its last picture
    bool stop = false;
    std::thread thread;

    FrameConverter converter;

    void run()
    {
        PacketPtr packet = makePacket();
        AVFormatContext* ic = source.format();
        double lastTime = std::nan("");
        for (;;) {
            FramePtr f = makeFrame();
            // The callback returns 1 with a packet, 0 when there is nothing more to read and -1 to
            // stop. stop is checked before each read, so a long run of other streams' packets does
            // not hold up the destructor.
            const int rc = receiveFrame(source.videoCodec(), f.get(), packet.get(), [&](AVPacket* p) {
                for (;;) {
                    {
                        std::lock_guard lock(mutex);
                        if (stop)
                            return -1;
                    }
                    const int r = av_read_frame(ic, p);
                    if (r < 0)
                        return 0;
                    if (p->stream_index == source.videoIndex())
                        return 1;
                    av_packet_unref(p);
                }
            });
            if (rc < 0)
                break;
            double t = source.frameTime(f.get(), source.videoStream());
            // A frame without a timestamp follows the previous one: after 2.00 with a frame
            // duration of 0.04 it gets 2.04. The first one gets 0.
            if (std::isnan(t))
                t = std::isnan(lastTime) ? 0.0 : lastTime + source.info().frameDuration;
            lastTime = t;
            Picture picture;
            picture.seconds = t;
            if (pictureSize.isEmpty()) {
                picture.frame = std::move(f);
            } else {
                picture.image = QImage(pictureSize, QImage::Format_ARGB32_Premultiplied);
                if (!converter.draw(f.get(), source.info().rotation, picture.image, picture.image.rect()))
                    picture.image.fill(Qt::black);
            }
            std::unique_lock lock(mutex);
            // The conversion is done before the lock is taken, so it does not hold up next(). The
            // worker sleeps here while six pictures wait.
            cv.wait(lock, [&] { return stop || queue.size() < size_t(kQueuedFrames); });
            if (stop)
                break;
            queue.push_back(std::move(picture));
            cv.notify_all();
        }
        std::lock_guard lock(mutex);
        // Also reached after a stop or a decoding error, since next() would otherwise wait for
        // ever on an empty queue.
        ended = true;
        cv.notify_all();
    }
};

FrameFeed::FrameFeed() : d(std::make_unique<Private>()) { }

FrameFeed::~FrameFeed()
{
    if (d->thread.joinable()) {
        {
            std::lock_guard lock(d->mutex);
            d->stop = true;
        }
        d->cv.notify_all();
        d->thread.join();
    }
}

bool FrameFeed::open(const QString& path, double fromSeconds, int decodeThreads)
{
    if (!openPicturesOnly(d->source, path, decodeThreads, d->error))
        return false;
    d->rate = av_guess_frame_rate(d->source.format(), d->source.videoStream(), nullptr);
    if (fromSeconds > 0)
        d->source.seekContainer(fromSeconds);
    return true;
}

void FrameFeed::start(QSize pictureSize)
{
    if (d->thread.joinable() || !d->source.format())
        return;
    d->pictureSize = pictureSize;
    d->thread = std::thread([this] { d->run(); });
}

QString FrameFeed::errorString() const
{
    return d->error;
}
double FrameFeed::duration() const
{
    return d->source.info().duration;
}
double FrameFeed::videoDuration() const
{
    const AVStream* st = d->source.videoStream();
    if (!st || st->duration == AV_NOPTS_VALUE || st->duration <= 0)
        return duration();
    const double start = st->start_time != AV_NOPTS_VALUE ? toSeconds(st->start_time, st->time_base) : 0.0;
    // The container's start is taken off to get media time: start 1.5, length 10 and container
    // start 0.5 give 11.
    const double end = start + toSeconds(st->duration, st->time_base) - d->source.startTime();
    return end > 0 ? std::min(end, duration()) : duration();
}

QSize FrameFeed::naturalSize() const
{
    return d->source.info().naturalSize;
}
int FrameFeed::rotation() const
{
    return d->source.info().rotation;
}
AVRational FrameFeed::frameRate() const
{
    return d->rate.num > 0 && d->rate.den > 0 ? d->rate : AVRational{0, 1};
}

bool FrameFeed::next(Picture& picture)
{
    std::unique_lock lock(d->mutex);
    // Pictures still queued after the worker ended are handed out first. The joinable test keeps a
    // call without start() from blocking.
    d->cv.wait(lock, [&] { return d->ended || !d->queue.empty() || !d->thread.joinable(); });
    if (d->queue.empty())
        return false;
    picture = std::move(d->queue.front());
    d->queue.pop_front();
    d->cv.notify_all();
    return true;
}

} // namespace lumaflux::media
