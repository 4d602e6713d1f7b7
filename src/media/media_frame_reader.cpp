/*
 * Reads a video one picture at a time on the caller's thread, taking packets from a MediaSource,
 * decoding them and drawing the current picture through a FrameConverter. Reading and seeking
 * share one decode step. A seek has to decode one frame too many to know where to stop, so it
 * parks that frame as the lookahead and the next read hands it out first. A file must be open
 * before reading or seeking does anything.
 */
#include "media/media_frame_reader.h"

#include "media/frame_converter.h"
#include "media/media_source.h"

#include <cmath>

namespace lumaflux {

using namespace media;

struct MediaFrameReader::Private {
    MediaSource source;
    FrameConverter converter;
    PacketPtr packet = makePacket();
    FramePtr current;   // the frame shown
    FramePtr lookahead; // a frame decoded ahead (by seek), returned by the next read
    double currentTime = std::nan("");
    double lookaheadTime = std::nan("");
    double lastTime = std::nan("");
    bool eof = false;
    QString error;

    // Packets of other streams are unreferenced before the next read, because av_read_frame would
    // overwrite the reference and leak it. A matching packet stays referenced for the caller.
    int nextPacket(AVPacket* pkt)
    {
        AVFormatContext* ic = source.format();
        for (;;) {
            const int rc = av_read_frame(ic, pkt);
            if (rc < 0)
                return 0; // end of file or read error: drain
            if (pkt->stream_index == source.videoIndex())
                return 1;
            av_packet_unref(pkt);
        }
    }

    // Decodes one frame into f with its time; false at the end.
    bool decode(FramePtr& f, double& t)
    {
        if (eof)
            return false;
        if (!f)
            f = makeFrame();
        const int rc = receiveFrame(
            source.videoCodec(), f.get(), packet.get(), [this](AVPacket* p) { return nextPacket(p); });
        if (rc < 0) {
            eof = true;
            return false;
        }
        t = source.frameTime(f.get(), source.videoStream());
        // A frame without a timestamp is placed one frame duration after the last decoded one:
        // after 2.00 s, at 0.04 s per frame, it gets 2.04 s.
        if (std::isnan(t))
            t = std::isnan(lastTime) ? 0.0 : lastTime + source.info().frameDuration;
        lastTime = t;
        return true;
    }
};

MediaFrameReader::MediaFrameReader() : d(std::make_unique<Private>()) { }
MediaFrameReader::~MediaFrameReader() = default;

bool MediaFrameReader::open(const QString& path, int decodeThreads)
{
    close();
    if (!openPicturesOnly(d->source, path, decodeThreads, d->error))
        return false;
    if (!readNextFrame()) {
        // Only the source is closed here, since the reader's own close() would wipe this message.
        d->error = QStringLiteral("no decodable picture");
        d->source.close();
        return false;
    }
    return true;
}

void MediaFrameReader::close()
{
    d->current.reset();
    d->lookahead.reset();
    d->currentTime = d->lookaheadTime = d->lastTime = std::nan("");
    d->eof = false;
    d->error.clear();
    d->source.close();
}

bool MediaFrameReader::isOpen() const
{
    return d->source.format() != nullptr;
}
QString MediaFrameReader::errorString() const
{
    return d->error;
}
double MediaFrameReader::duration() const
{
    return isOpen() ? d->source.info().duration : std::nan("");
}
QSize MediaFrameReader::naturalSize() const
{
    return isOpen() ? d->source.info().naturalSize : QSize();
}
double MediaFrameReader::frameDuration() const
{
    return d->source.info().frameDuration;
}
bool MediaFrameReader::hasFrame() const
{
    return d->current != nullptr;
}
double MediaFrameReader::currentTime() const
{
    return d->currentTime;
}

bool MediaFrameReader::readNextFrame()
{
    if (!isOpen())
        return false;
    if (d->lookahead) {
        d->current = std::move(d->lookahead);
        d->currentTime = d->lookaheadTime;
        return true;
    }
    FramePtr f;
    double t = 0;
    if (!d->decode(f, t))
        return false;
    d->current = std::move(f);
    d->currentTime = t;
    return true;
}

bool MediaFrameReader::seek(double seconds)
{
    if (!isOpen() || std::isnan(seconds))
        return false;
    seconds = std::max(0.0, seconds);
    if (!d->source.seekContainer(seconds))
        return false;
    // The decoder still holds frames from the old position and, once drained, takes no packets
    // until it is flushed; clearing eof alone would not let reading resume.
    avcodec_flush_buffers(d->source.videoCodec());
    d->eof = false;
    d->lastTime = std::nan("");
    d->lookahead.reset();
    FramePtr candidate;
    double candidateTime = std::nan("");
    // Decodes forward from where the container landed. With frames at 0.00, 0.04 and 0.08 and a
    // target of 0.05, 0.04 becomes current and 0.08 the lookahead.
    for (;;) {
        FramePtr f;
        double t = 0;
        if (!d->decode(f, t))
            break;
        if (startsAfter(t, seconds) && candidate) {
            d->lookahead = std::move(f);
            d->lookaheadTime = t;
            break;
        }
        candidate = std::move(f);
        candidateTime = t;
        if (startsAfter(t, seconds))
            break; // the first frame starts after the target: show it
    }
    // Past the end, the last decoded frame is the candidate. If nothing was decoded, the old
    // picture stays current.
    if (!candidate)
        return false;
    d->current = std::move(candidate);
    d->currentTime = candidateTime;
    return true;
}

bool MediaFrameReader::drawPicture(QImage& target, const QRect& rect)
{
    if (!d->current)
        return false;
    return d->converter.draw(d->current.get(), d->source.info().rotation, target, rect);
}

} // namespace lumaflux
