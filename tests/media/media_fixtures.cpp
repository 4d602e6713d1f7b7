/*
 * Writes small synthetic clips through libav and reads frame numbers back from pictures of them.
 * makeTestVideo sets up the encoders and the muxer, then repeatedly takes the stream that is
 * behind in time, fills one frame and hands it to encodeAndWrite. drawFrame and frameIndexAt are
 * two halves of one code: the cell layout and grey levels of the first must fit the sampling
 * points and thresholds of the second. The tone follows beepAt, so tests can work out when sound
 * is due.
 */
#include "media_fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace lumaflux::test {

namespace {

// Owns the encoder context and the reusable frame; st belongs to the format context and is not
// freed here. Both free functions accept null, which matters for a stream that was left out or
// failed halfway through setup.
struct Stream {
    AVStream* st = nullptr;
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    int64_t next = 0; // next pts in the encoder time base
    bool done = false;
    ~Stream()
    {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

QString err(int rc)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// Index 5 is binary 101, so cells 0 and 2 are white (235) and the rest black (16), the limits of
// video-range luma. Sixteen cells hold indexes up to 65535; higher bits are not drawn.
void drawFrame(AVFrame* f, int index, int w, int h, bool texture)
{
    // The encoder may still hold a reference to this buffer. Without this call, drawing the next
    // picture could change one that is still waiting to be encoded.
    av_frame_make_writable(f);
    // Upper half: 16 cells, one bit each. Lower half: a gradient with a moving bar.
    for (int y = 0; y < h; ++y) {
        // Rows are linesize bytes apart, which can be more than the width.
        uint8_t* row = f->data[0] + qsizetype(y) * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            uint8_t v;
            if (y < h / 2) {
                // With w = 320 a cell is 20 pixels wide: x = 45 gives 720 / 320 = 2.
                const int bit = x * 16 / w;
                v = ((index >> bit) & 1) ? 235 : 16;
            } else {
                // The bar moves 7 pixels a frame and wraps at the width. With w = 320, frame 50
                // puts it at 350 % 320 = 30, 16 pixels wide, over a gradient running from 40 to
                // 159.
                const int bar = (index * 7) % w;
                v = (x >= bar && x < bar + w / 20) ? 200 : uint8_t(40 + (x * 120) / w);
                if (texture) {
                    // Detail that drifts a little every frame, like a panning camera.
                    uint32_t hsh = uint32_t((x + index * 3) / 2) * 2654435761u ^ uint32_t(y / 2) * 40503u;
                    // Mixes the high bits of the product into the low ones before the remainder is
                    // taken.
                    hsh ^= hsh >> 15;
                    // The hash adds between -24 and 23. Being computed from position and index,
                    // the noise is the same on each run.
                    v = uint8_t(std::clamp(int(v) + int(hsh % 48) - 24, 16, 235));
                }
            }
            row[x] = v;
        }
    }
    // 4:2:0 chroma has half the size in both directions, rounded up so that an odd width or height
    // still has its last column or row covered.
    for (int y = 0; y < (h + 1) / 2; ++y) {
        uint8_t* u = f->data[1] + qsizetype(y) * f->linesize[1];
        uint8_t* v = f->data[2] + qsizetype(y) * f->linesize[2];
        for (int x = 0; x < (w + 1) / 2; ++x) {
            // Neutral chroma keeps the index cells pure grey, so the grey value read back depends
            // on luma alone.
            const bool upper = y * 2 < h / 2;
            u[x] = upper ? 128 : uint8_t(100 + (x * 60) / std::max(1, w / 2));
            v[x] = upper ? 128 : 150;
        }
    }
}

// Sends one frame, then collects whatever packets are ready, which may be none or several. A null
// frame starts draining, and the loop then runs until the encoder reports end of file. Needing
// more input and being fully drained both count as success.
int encodeAndWrite(AVFormatContext* oc, Stream& s, AVFrame* frame)
{
    int rc = avcodec_send_frame(s.ctx, frame);
    if (rc < 0)
        return rc;
    AVPacket* pkt = av_packet_alloc();
    for (;;) {
        rc = avcodec_receive_packet(s.ctx, pkt);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            rc = 0;
            break;
        }
        if (rc < 0)
            break;
        // The muxer may have replaced the stream's time base when the header was written. With
        // 1/12800, for example, frame 3 at 1/25 becomes 1536.
        av_packet_rescale_ts(pkt, s.ctx->time_base, s.st->time_base);
        pkt->stream_index = s.st->index;
        // The muxer takes over the packet's reference and leaves it blank, so the same packet can
        // be used for the next round.
        rc = av_interleaved_write_frame(oc, pkt);
        if (rc < 0)
            break;
    }
    av_packet_free(&pkt);
    return rc;
}

} // namespace

// Setup order matters: encoder options before opening, codec parameters after opening, the header
// once the streams are complete, and the trailer after both encoders are drained. Early returns
// need no cleanup of their own, because ocGuard and the Stream destructors do it.
bool makeTestVideo(const QString& path, const TestVideoOptions& o, QString* error)
{
    auto fail = [&](const QString& msg) {
        if (error)
            *error = msg;
        return false;
    };
    // The log level applies to the whole process, not just to this clip.
    if (!qEnvironmentVariableIntValue("LUMAFLUX_MEDIA_LOG"))
        av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* oc = nullptr;
    int rc = avformat_alloc_output_context2(&oc, nullptr, o.container.toUtf8().constData(), path.toUtf8().constData());
    if (rc < 0 || !oc)
        return fail(QStringLiteral("muxer %1: %2").arg(o.container, err(rc)));
    // pb stays null until avio_open, so a failure during setup closes nothing. Being declared
    // before the two streams, this guard runs after their destructors.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> ocGuard(oc, [](AVFormatContext* c) {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    });
    // Containers with this flag keep the codec headers once in the file header. The encoder has to
    // know before it is opened, or it puts them into the packets.
    const bool globalHeader = oc->oformat->flags & AVFMT_GLOBALHEADER;

    Stream video, audio;
    const AVRational fpsQ = av_d2q(o.fps, 100000);
    if (!o.videoCodec.isEmpty()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(o.videoCodec.toUtf8().constData());
        if (!codec)
            return fail(QStringLiteral("no encoder ") + o.videoCodec);
        video.st = avformat_new_stream(oc, nullptr);
        video.ctx = avcodec_alloc_context3(codec);
        AVCodecContext* c = video.ctx;
        c->width = o.width;
        c->height = o.height;
        c->time_base = av_inv_q(fpsQ);
        c->framerate = fpsQ;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // One second at 25 fps gives 25 frames; the lower bound of 1 covers spacings that round to
        // zero. An equal minimum below keeps the spacing regular.
        c->gop_size = std::max(1, int(std::lround(o.gopSeconds * o.fps)));
        c->keyint_min = c->gop_size;
        c->sample_aspect_ratio = AVRational{o.sarNum, o.sarDen};
        c->thread_count = 2;
        if (o.videoBitrate > 0)
            c->bit_rate = o.videoBitrate;
        if (globalHeader)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (o.videoCodec == QLatin1String("libx264")) {
            av_opt_set(c->priv_data, "preset", o.x264Preset.toUtf8().constData(), 0);
            // With the default options this gives scenecut=0:keyint=25:min-keyint=25:bframes=2.
            // Scene-cut detection is off because it could insert key frames of its own and upset
            // the spacing.
            const QByteArray params
                = QStringLiteral("scenecut=0:keyint=%1:min-keyint=%1:bframes=%2").arg(c->gop_size).arg(o.bFrames).toUtf8();
            av_opt_set(c->priv_data, "x264-params", params.constData(), 0);
            if (o.videoBitrate <= 0)
                av_opt_set(c->priv_data, "crf", "20", 0);
        } else if (o.videoCodec.startsWith(QLatin1String("libvpx"))) {
            // These settings favour speed, and a lag of 0 stops the encoder from holding frames
            // back for look-ahead.
            av_opt_set(c->priv_data, "deadline", "realtime", 0);
            av_opt_set(c->priv_data, "cpu-used", "8", 0);
            av_opt_set(c->priv_data, "lag-in-frames", "0", 0);
            av_opt_set(c->priv_data, "row-mt", "1", 0);
            if (o.videoBitrate <= 0) {
                av_opt_set(c->priv_data, "crf", "30", 0);
                // For VP9, a bit rate of zero together with crf selects constant quality.
                c->bit_rate = 0;
            }
        }
        rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0)
            return fail(QStringLiteral("open %1: %2").arg(o.videoCodec, err(rc)));
        // Must follow avcodec_open2, which is what fills in the extradata that goes into the file
        // header.
        avcodec_parameters_from_context(video.st->codecpar, c);
        video.st->time_base = c->time_base;
        video.st->avg_frame_rate = fpsQ;
        video.st->sample_aspect_ratio = c->sample_aspect_ratio;
        // Whole turns such as 0 or 360 get no matrix. The side data is a 3 by 3 matrix of 32-bit
        // integers, hence nine values.
        if (o.rotation % 360 != 0) {
            auto* m = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(video.st, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
            if (m)
                av_display_rotation_set(m, double(o.rotation)); // as stored by the mp4 muxer
        }
        video.frame = av_frame_alloc();
        video.frame->format = c->pix_fmt;
        video.frame->width = c->width;
        video.frame->height = c->height;
        av_frame_get_buffer(video.frame, 0);
    } else {
        // Marked as finished from the start, so the main loop does not touch the null encoder
        // context.
        video.done = true;
    }

    if (!o.audioCodec.isEmpty()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(o.audioCodec.toUtf8().constData());
        if (!codec)
            return fail(QStringLiteral("no encoder ") + o.audioCodec);
        audio.st = avformat_new_stream(oc, nullptr);
        audio.ctx = avcodec_alloc_context3(codec);
        AVCodecContext* c = audio.ctx;
        c->sample_rate = 48000;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&c->ch_layout, &stereo);
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        // Prefers a float format if the encoder lists one; with several, the last one listed wins.
        // The sample loop below can fill FLTP, FLT, S16 and S16P, so a new encoder should offer
        // one of these.
        for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT)
                c->sample_fmt = *f;
        c->bit_rate = 96000;
        c->time_base = AVRational{1, 48000};
        if (globalHeader)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0)
            return fail(QStringLiteral("open %1: %2").arg(o.audioCodec, err(rc)));
        avcodec_parameters_from_context(audio.st->codecpar, c);
        audio.st->time_base = c->time_base;
        audio.frame = av_frame_alloc();
        audio.frame->format = c->sample_fmt;
        av_channel_layout_copy(&audio.frame->ch_layout, &c->ch_layout);
        audio.frame->sample_rate = 48000;
        // A frame_size of 0 means the encoder takes any length; otherwise frames must have exactly
        // that size.
        audio.frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
        av_frame_get_buffer(audio.frame, 0);
    } else {
        audio.done = true;
    }
    if (video.done && audio.done)
        return fail(QStringLiteral("neither video nor audio"));

    // Formats with this flag handle their own output, so neither this code nor ocGuard opens or
    // closes a file for them.
    if (!(oc->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_open(&oc->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE);
        if (rc < 0)
            return fail(QStringLiteral("cannot write %1: %2").arg(path, err(rc)));
    }
    rc = avformat_write_header(oc, nullptr);
    if (rc < 0)
        return fail(QStringLiteral("header: ") + err(rc));

    // Two seconds at 25 fps make 50 frames, and 96000 samples.
    const int64_t videoFrames = std::llround(o.seconds * o.fps);
    const int64_t audioSamples = std::llround(o.seconds * 48000);
    while (!video.done || !audio.done) {
        // Picks the stream whose next frame starts earlier, with ties going to video. After video
        // frame 0 and one 1024-sample audio frame, audio is at 21 ms and video at 40 ms, so audio
        // goes again; at 43 ms it is video's turn.
        const bool pickVideo = !video.done
            && (audio.done || av_compare_ts(video.next, video.ctx->time_base, audio.next, audio.ctx->time_base) <= 0);
        Stream& s = pickVideo ? video : audio;
        if (pickVideo) {
            if (video.next >= videoFrames) {
                // The null frame drains pictures the encoder still holds, such as those kept for
                // B-frames; skipping it would lose the end of the clip.
                rc = encodeAndWrite(oc, video, nullptr);
                video.done = true;
            } else {
                drawFrame(video.frame, int(video.next), o.width, o.height, o.texture);
                // The time base is one frame long, so the timestamp equals the index just drawn.
                video.frame->pts = video.next++;
                rc = encodeAndWrite(oc, video, video.frame);
            }
        } else {
            if (audio.next >= audioSamples) {
                rc = encodeAndWrite(oc, audio, nullptr);
                audio.done = true;
            } else {
                AVFrame* f = audio.frame;
                av_frame_make_writable(f);
                // The last frame is sent at full length with silence after the wanted samples.
                // With 96000 samples in frames of 1024, frame 94 has 768 of tone and 256 of
                // silence.
                const int n = int(std::min<int64_t>(f->nb_samples, audioSamples - audio.next));
                const int full = f->nb_samples;
                for (int i = 0; i < full; ++i) {
                    // The phase comes from the position in the whole clip, so the sine runs on
                    // without a jump between frames.
                    const int64_t k = audio.next + i;
                    const double t = double(k) / 48000;
                    float v = 0;
                    if (i < n && (!o.beeps || beepAt(t)))
                        v = float(0.5 * std::sin(2 * M_PI * 440 * t));
                    // Planar formats have one plane per channel; interleaved ones put left and
                    // right next to each other in plane 0. Both channels get the same value.
                    if (f->format == AV_SAMPLE_FMT_FLTP) {
                        reinterpret_cast<float*>(f->data[0])[i] = v;
                        reinterpret_cast<float*>(f->data[1])[i] = v;
                    } else if (f->format == AV_SAMPLE_FMT_FLT) {
                        reinterpret_cast<float*>(f->data[0])[2 * i] = v;
                        reinterpret_cast<float*>(f->data[0])[2 * i + 1] = v;
                    } else if (f->format == AV_SAMPLE_FMT_S16) {
                        reinterpret_cast<int16_t*>(f->data[0])[2 * i] = int16_t(v * 32767);
                        reinterpret_cast<int16_t*>(f->data[0])[2 * i + 1] = int16_t(v * 32767);
                    } else if (f->format == AV_SAMPLE_FMT_S16P) {
                        reinterpret_cast<int16_t*>(f->data[0])[i] = int16_t(v * 32767);
                        reinterpret_cast<int16_t*>(f->data[1])[i] = int16_t(v * 32767);
                    }
                }
                f->pts = audio.next;
                audio.next += full;
                rc = encodeAndWrite(oc, audio, f);
            }
        }
        (void)s;
        if (rc < 0)
            return fail(QStringLiteral("encode: ") + err(rc));
    }
    // Also writes out packets still queued for interleaving. The file itself is closed afterwards
    // by ocGuard.
    rc = av_write_trailer(oc);
    if (rc < 0)
        return fail(QStringLiteral("trailer: ") + err(rc));
    return true;
}

// The rect must lie inside the image and cover the whole picture, bars excluded, since the cell
// positions are worked out from its size. Less than 16 pixels of width would leave cells without a
// pixel of their own.
int frameIndexAt(const QImage& image, const QRect& rect)
{
    if (image.isNull() || rect.width() < 16 || rect.height() < 4)
        return -1;
    // A quarter of the height is the middle of the index cells, far from the gradient: row 45 of
    // 180.
    const int y = rect.y() + rect.height() / 4;
    int index = 0;
    for (int bit = 0; bit < 16; ++bit) {
        // Samples the centre of the cell, away from edges blurred by scaling or compression: at
        // width 320, cell 2 is read at x = 50.
        const int x = rect.x() + int((bit + 0.5) * rect.width() / 16.0);
        const int g = qGray(image.pixel(x, y));
        // Above 150 is a set bit, 90 or less a clear one. The gap allows for coding loss while
        // still rejecting mid-grey pictures.
        if (g > 150)
            index |= 1 << bit;
        else if (g > 90)
            return -1; // neither black nor white: not a fixture picture
    }
    return index;
}

// The folder is created on the first call and the same path is returned afterwards. The static
// object removes it when the process exits normally.
QString fixtureDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lumaflux-media-XXXXXX"));
    // A static initialiser runs once, so the environment is read on the first call and later
    // changes to it have no effect.
    static const bool keep = [] {
        // LUMAFLUX_KEEP_FIXTURES=1 keeps the folder for a look at the files.
        if (qEnvironmentVariableIntValue("LUMAFLUX_KEEP_FIXTURES"))
            dir.setAutoRemove(false);
        return true;
    }();
    (void)keep;
    return dir.path();
}

} // namespace lumaflux::test
