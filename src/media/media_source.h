#pragma once
// Opening a media file with libavformat: stream choice, decoders, metadata, container
// seeking and media-time stamps. Shared by the playback engine (on its demux thread) and
// by MediaFrameReader; it starts no thread of its own.
#include "media/av_util.h"

#include <QSize>
#include <QString>
#include <string>

namespace lumaflux::media {

struct MediaInfo {
    double duration = 0;      // seconds; +inf when the container does not tell
    QSize codedSize;          // decoded picture size
    QSize naturalSize;        // with the sample aspect ratio and the rotation applied
    int rotation = 0;         // clockwise degrees: 0, 90, 180 or 270
    double frameDuration = 0; // nominal seconds per video frame (a guess for variable rates)
    bool hasVideo = false;
    bool hasAudio = false;
};

struct OpenOptions {
    bool wantVideo = true;
    bool wantAudio = true;
    int videoThreads = 0; // 0 = as many as FFmpeg chooses
    const AVIOInterruptCB* interrupt = nullptr;
};

class MediaSource {
public:
    MediaSource() = default;
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    // Opens path and the decoders of its best video and audio streams. False with a
    // message when the file cannot be read or holds no decodable video or audio.
    bool open(const std::string& path, const OpenOptions& options, std::string& error);
    void close();

    AVFormatContext* format() const { return m_format.get(); }
    int videoIndex() const { return m_videoIndex; }
    int audioIndex() const { return m_audioIndex; }
    AVStream* videoStream() const { return m_videoIndex >= 0 ? m_format->streams[m_videoIndex] : nullptr; }
    AVStream* audioStream() const { return m_audioIndex >= 0 ? m_format->streams[m_audioIndex] : nullptr; }
    AVCodecContext* videoCodec() const { return m_videoCodec.get(); }
    AVCodecContext* audioCodec() const { return m_audioCodec.get(); }
    const MediaInfo& info() const { return m_info; }

    // Container seek to the key frame at or before `seconds` of media time (falls back to
    // the start of the file). Decoders are not flushed here.
    bool seekContainer(double seconds);

    // Media time in seconds (the container's start time is 0) of a decoded frame of a
    // stream; NaN when the frame carries no time stamp.
    double frameTime(const AVFrame* frame, const AVStream* stream) const;
    double startTime() const { return m_startTime; }

private:
    FormatPtr m_format;
    CodecPtr m_videoCodec;
    CodecPtr m_audioCodec;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    double m_startTime = 0;
    MediaInfo m_info;
};

// A local file's path as FFmpeg's file protocol takes it: whatever the name
// looks like ("a:b.mp4", "concat:x"), it is never read as another protocol.
std::string localFileUrl(const QString& path);

// Opens a local file's pictures for a headless reader (no sound is decoded).
// False, with the reason, when the file cannot be opened or holds no video.
bool openPicturesOnly(MediaSource& source, const QString& path, int decodeThreads, QString& error);

// Opens a decoder for a stream; null with a message on failure.
CodecPtr openDecoder(const AVStream* stream, int threads, std::string& error);

} // namespace lumaflux::media

namespace lumaflux::media {

// Gets the next decoded frame out of a decoder, feeding it packets from next(AVPacket*)
// whenever it wants more. next returns 1 when it filled the packet, 0 at the end of the
// stream (the decoder is then drained) and a negative value to give up; that value is
// returned as it is. Returns 0 with a frame in `frame`, AVERROR_EOF when drained.
template <class NextPacket>
int receiveFrame(AVCodecContext* codec, AVFrame* frame, AVPacket* packet, NextPacket&& next)
{
    for (;;) {
        int rc = avcodec_receive_frame(codec, frame);
        if (rc == 0 || rc == AVERROR_EOF)
            return rc;
        if (rc != AVERROR(EAGAIN))
            return rc;
        const int got = next(packet);
        if (got < 0)
            return got;
        rc = avcodec_send_packet(codec, got > 0 ? packet : nullptr);
        if (got > 0)
            av_packet_unref(packet);
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
            return rc;
    }
}

// Whether a frame starting at frameTime is at or past the seek target (with a margin for
// time-base rounding).
inline bool startsAfter(double frameTime, double target)
{
    return frameTime > target + 1e-4;
}

} // namespace lumaflux::media
