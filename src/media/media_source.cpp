/*
 * Opens a media file with FFmpeg, picks at most one video and one audio stream, opens their
 * decoders and works out the facts a player needs: duration, size, rotation and frame duration.
 * Times given out and taken in are seconds counted from the container's start, so open stores that
 * offset, seekContainer adds it and frameTime subtracts it. A failed open leaves the source closed
 * and the reason in the error string. Packets are read and decoded by the users of the source, not
 * here.
 */
#include "media/media_source.h"

#include "comments/local_path.h"

#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/display.h>
}

namespace lumaflux::media {

// The "file:" prefix keeps FFmpeg from reading a name with a colon in it, such as "a:b.mp4", as a
// protocol followed by an address.
std::string localFileUrl(const QString& path)
{
    return ("file:" + nativePath(absoluteLocalPath(path))).toStdString();
}

bool openPicturesOnly(MediaSource& source, const QString& path, int decodeThreads, QString& error)
{
    OpenOptions options;
    options.wantAudio = false;
    options.videoThreads = decodeThreads;
    std::string reason;
    if (!source.open(localFileUrl(path), options, reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    if (!source.info().hasVideo) {
        error = QStringLiteral("no video stream");
        source.close();
        return false;
    }
    return true;
}

// Returns null with the reason in error; the CodecPtr frees a half-prepared context on each early
// return.
CodecPtr openDecoder(const AVStream* stream, int threads, std::string& error)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
        return {};
    }
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        error = "out of memory";
        return {};
    }
    int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (rc < 0) {
        error = avError(rc);
        return {};
    }
    // The decoder needs the stream's time base to interpret packet timestamps, and
    // avcodec_parameters_to_context does not copy it.
    ctx->pkt_timebase = stream->time_base;
    if (codec->type == AVMEDIA_TYPE_VIDEO) {
        ctx->thread_count = threads;
        // One thread turns threading off altogether, which also avoids the extra frames of delay
        // that frame threading brings.
        ctx->thread_type = threads == 1 ? 0 : (FF_THREAD_FRAME | FF_THREAD_SLICE);
    } else {
        ctx->thread_count = 1;
    }
    rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) {
        error = std::string("cannot open decoder ") + codec->name + ": " + avError(rc);
        return {};
    }
    return ctx;
}

// FFmpeg reports the angle counterclockwise, so it is negated to get clockwise degrees. The result
// is 0, 90, 180 or 270, and a missing or unusable matrix counts as 0.
static int streamRotation(const AVStream* st)
{
    const uint8_t* side = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!side)
        return 0;
    double theta = -av_display_rotation_get(reinterpret_cast<const int32_t*>(side));
    if (std::isnan(theta))
        return 0;
    // Brings the angle into the range from -0.9 up to 359.1, so that a tiny negative error stays
    // near 0. For example, -90 becomes 270, while -0.5 stays and rounds to 0. The modulo below
    // turns a rounded 4, as from 350 degrees, back into 0.
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    const int r = int(std::lround(theta / 90.0)) % 4;
    return r * 90;
}

// FFmpeg's readers of ANSI and binary text art take any text file (or any
// bytes with a matching ending) and show it as pictures of its characters:
// a file that is no media would play as a screen of text or noise.
static bool showsBytesAsText(const AVInputFormat* format)
{
    for (const char* name : {"tty", "bin", "xbin", "adf", "idf"})
        if (std::strcmp(format->name, name) == 0)
            return true;
    return false;
}

void MediaSource::close()
{
    m_videoCodec.reset();
    m_audioCodec.reset();
    m_format.reset();
    m_videoIndex = m_audioIndex = -1;
    m_info = {};
}

bool MediaSource::open(const std::string& path, const OpenOptions& options, std::string& error)
{
    close();
    AVFormatContext* ic = avformat_alloc_context();
    if (!ic) {
        error = "out of memory";
        return false;
    }
    // Set before the file is opened, so that a blocking open or probe can be interrupted too.
    if (options.interrupt)
        ic->interrupt_callback = *options.interrupt;
    int rc = avformat_open_input(&ic, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        error = "cannot open media: " + avError(rc);
        return false; // avformat_open_input frees ic on failure
    }
    // From here m_format owns the context, and close() is enough to clean up on the later
    // failures.
    m_format.reset(ic);
    if (showsBytesAsText(ic->iformat)) {
        error = "not a video or sound file";
        close();
        return false;
    }
    rc = avformat_find_stream_info(ic, nullptr);
    if (rc < 0) {
        error = "cannot read media: " + avError(rc);
        close();
        return false;
    }

    std::string videoError, audioError;
    if (options.wantVideo) {
        int vi = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (vi >= 0 && (ic->streams[vi]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            vi = -1; // cover art is not a video
        // A stream whose size is still unknown after probing is passed over. A decoder that fails
        // to open only leaves the index at -1, so a file with usable sound can still open.
        if (vi >= 0 && ic->streams[vi]->codecpar->width > 0 && ic->streams[vi]->codecpar->height > 0) {
            m_videoCodec = openDecoder(ic->streams[vi], options.videoThreads, videoError);
            if (m_videoCodec)
                m_videoIndex = vi;
        }
    }
    if (options.wantAudio) {
        // Passing the video index makes FFmpeg prefer sound belonging to the same program; -1
        // means no preference.
        const int ai = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, m_videoIndex, nullptr, 0);
        if (ai >= 0) {
            m_audioCodec = openDecoder(ic->streams[ai], 1, audioError);
            if (m_audioCodec)
                m_audioIndex = ai;
        }
    }
    if (m_videoIndex < 0 && m_audioIndex < 0) {
        if (options.wantVideo && !options.wantAudio) // what the file has instead tells more
            error = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0
                ? "no video stream (the file holds only sound)"
                : "no video stream";
        else if (options.wantAudio && !options.wantVideo)
            error = "no sound stream";
        else
            error = "no playable video or audio stream";
        // The general message gets the decoder's own reason in brackets, the video one first,
        // because a stream may exist and merely fail to open.
        if (!videoError.empty())
            error += " (" + videoError + ")";
        else if (!audioError.empty())
            error += " (" + audioError + ")";
        close();
        return false;
    }
    // The demuxer drops packets of the streams not chosen, which spares reading and queueing them.
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const int idx = int(i);
        ic->streams[i]->discard = (idx == m_videoIndex || idx == m_audioIndex) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }

    // Media time 0 is the container's start; a negative start (the pre-roll of an audio
    // codec's delay) does not move the timeline: that sound is simply trimmed.
    m_startTime = ic->start_time != AV_NOPTS_VALUE && ic->start_time > 0 ? double(ic->start_time) / AV_TIME_BASE : 0.0;
    // An unknown duration becomes infinity, so comparing a position with it never reports the end.
    m_info.duration = ic->duration != AV_NOPTS_VALUE && ic->duration > 0 ? double(ic->duration) / AV_TIME_BASE
                                                                         : std::numeric_limits<double>::infinity();
    m_info.hasVideo = m_videoIndex >= 0;
    m_info.hasAudio = m_audioIndex >= 0;
    if (m_info.hasVideo) {
        AVStream* st = ic->streams[m_videoIndex];
        const int w = st->codecpar->width, h = st->codecpar->height;
        m_info.codedSize = QSize(w, h);
        int nw = w;
        const AVRational sar = av_guess_sample_aspect_ratio(ic, st, nullptr);
        // Non-square pixels change the width only: 720x576 with a 16:15 pixel shape becomes
        // 768x576. A quarter turn then swaps the sides to 576x768.
        if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
            nw = std::max(1, int(std::lround(double(w) * sar.num / sar.den)));
        m_info.rotation = streamRotation(st);
        m_info.naturalSize = (m_info.rotation % 180) ? QSize(h, nw) : QSize(nw, h);
        const AVRational fr = av_guess_frame_rate(ic, st, nullptr);
        m_info.frameDuration = (fr.num > 0 && fr.den > 0) ? av_q2d(av_inv_q(fr)) : 1.0 / 25;
        // A missing or implausible frame rate falls back to 0.04 s per frame, so that times
        // estimated from it keep advancing by a sensible step.
        if (m_info.frameDuration <= 0 || m_info.frameDuration > 10)
            m_info.frameDuration = 1.0 / 25;
    }
    return true;
}

// Lands at or before the target, normally on a keyframe, and possibly at the very start of the
// file after the last resort. The caller must flush its decoders and decode forward to the exact
// time.
bool MediaSource::seekContainer(double seconds)
{
    if (!m_format)
        return false;
    // Stream index -1 below means microsecond units on the container's timeline: 5 s in a file
    // starting at 1.4 s becomes 6400000.
    int64_t ts = int64_t(std::llround((std::max(0.0, seconds) + m_startTime) * AV_TIME_BASE));
    int rc = avformat_seek_file(m_format.get(), -1, INT64_MIN, ts, ts, 0);
    if (rc < 0)
        rc = av_seek_frame(m_format.get(), -1, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        // Last resort: back to the first byte and decode forward.
        rc = avformat_seek_file(m_format.get(), -1, INT64_MIN, INT64_MIN, INT64_MIN, AVSEEK_FLAG_BYTE);
        if (rc < 0)
            rc = av_seek_frame(m_format.get(), -1, 0, AVSEEK_FLAG_BYTE);
    }
    return rc >= 0;
}

// Prefers FFmpeg's best guess over the raw timestamp. NaN is passed on for the caller to handle,
// and the result is negative for a frame stamped before media time 0.
double MediaSource::frameTime(const AVFrame* frame, const AVStream* stream) const
{
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    const double s = toSeconds(ts, stream->time_base);
    return std::isnan(s) ? s : s - m_startTime;
}

} // namespace lumaflux::media
