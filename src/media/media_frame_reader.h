#pragma once
// Synchronous frame-by-frame reading of a video: no threads, no sound. Used by the
// headless snapshot command and by the decode benchmark.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

namespace lumaflux {

class MediaFrameReader {
public:
    MediaFrameReader();
    ~MediaFrameReader();
    MediaFrameReader(const MediaFrameReader&) = delete;
    MediaFrameReader& operator=(const MediaFrameReader&) = delete;

    // Opens a file's video stream; decodeThreads 0 lets FFmpeg choose. Reads the first
    // frame, so that drawPicture works at once. False (see errorString) when the file has
    // no decodable video.
    bool open(const QString& path, int decodeThreads = 1);
    void close();
    bool isOpen() const;
    QString errorString() const;

    double duration() const;   // seconds; NaN when closed, +inf when unknown
    QSize naturalSize() const; // with sample aspect ratio and rotation applied
    double frameDuration() const;

    // Accurate seek: afterwards the current frame is the one whose display span contains
    // `seconds` (the first frame before its start, the last one past the end).
    bool seek(double seconds);
    // Decodes the frame after the current one. False at the end (the current frame stays).
    bool readNextFrame();
    bool hasFrame() const;
    double currentTime() const; // start time of the current frame in seconds, NaN if none

    // swscale from the current frame into rect of target (see VideoPlayer::drawPicture).
    bool drawPicture(QImage& target, const QRect& rect);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace lumaflux
