#pragma once
// A video's decoded pictures in order, decoded ahead on a thread of its own into
// a short queue: the headless render reads a file from a start time to its end
// while it composes and encodes. No sound.
#include "media/av_util.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace lumaflux::media {

class FrameFeed {
public:
    static constexpr int kQueuedFrames = 6;

    FrameFeed();
    ~FrameFeed(); // stops the thread
    FrameFeed(const FrameFeed&) = delete;
    FrameFeed& operator=(const FrameFeed&) = delete;

    // Opens path (a path, never a protocol) at the key frame at or before
    // fromSeconds. decodeThreads 0 lets FFmpeg choose. False with errorString()
    // when the file has no decodable video.
    bool open(const QString& path, double fromSeconds, int decodeThreads = 0);
    // Starts decoding. With a size, the thread also converts every picture into a
    // premultiplied ARGB32 image of that size (FrameConverter: rotated and scaled
    // as the frame loop draws it), taking that work off the reader's thread.
    void start(QSize pictureSize = {});
    QString errorString() const;

    double duration() const; // seconds; +inf when unknown
    // Where the pictures end: the video track's own length where the file gives
    // it (the sound may run on a little), else duration().
    double videoDuration() const;
    QSize naturalSize() const; // with sample aspect ratio and rotation applied
    int rotation() const;
    AVRational frameRate() const; // the stream's nominal rate; 0/1 when unknown

    struct Picture {
        FramePtr frame; // the decoded frame (null once converted)
        QImage image;   // the converted picture (with a size given to start())
        double seconds = 0;
    };
    // The next picture with its media time; false at the end of the video.
    bool next(Picture& picture);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace lumaflux::media
