/*
 * Decodes a media file through libav into memory, and measures how strongly one frequency sounds
 * in the result. Packets are read in file order and handed to the decoder of their stream. Each
 * send is followed by a drain that moves finished frames into the take as RGB pictures or 48 kHz
 * stereo samples. After the last packet the decoders are flushed, so frames they still hold are
 * kept. The tone measure works on such interleaved samples and keeps no state.
 */
#include "decoded_take.h"

#include <cmath>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace lumaflux::test {

namespace {

struct Decoder {
    AVCodecContext* ctx = nullptr;
    // Also runs for a stream that was never opened: freeing a null context does nothing.
    ~Decoder() { avcodec_free_context(&ctx); }
    bool open(const AVStream* stream)
    {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        ctx = avcodec_alloc_context3(codec);
        return codec && avcodec_parameters_to_context(ctx, stream->codecpar) >= 0
            && avcodec_open2(ctx, codec, nullptr) >= 0;
    }
};

} // namespace

// keepEvery is used as a divisor, so it must not be 0.
DecodedTake decodeTake(const QString& path, int keepEvery)
{
    DecodedTake take;
    AVFormatContext* format = nullptr;
    // A failed open leaves format null, so the early return has nothing to close.
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) {
        take.error = QStringLiteral("cannot open %1").arg(path);
        return take;
    }
    avformat_find_stream_info(format, nullptr);
    take.format = QString::fromLatin1(format->iformat->name);
    // The duration counts in AV_TIME_BASE units, so 2000000 gives 2.0 s; an unknown one is
    // negative and becomes 0.
    take.durationSeconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    // Negative when there is no such stream; its decoder context then stays null and the loops
    // below pass it by.
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    Decoder video, audio;
    if (videoIndex >= 0) {
        const AVStream* s = format->streams[videoIndex];
        take.videoCodec = QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id));
        take.width = s->codecpar->width;
        take.height = s->codecpar->height;
        if (!video.open(s))
            take.error = QStringLiteral("no video decoder");
    }
    SwrContext* resampler = nullptr;
    if (audioIndex >= 0) {
        const AVStream* s = format->streams[audioIndex];
        take.audioCodec = QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id));
        if (!audio.open(s))
            take.error = QStringLiteral("no audio decoder");
        take.sampleRate = 48000;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Output is interleaved float at a fixed 48 kHz, whatever the file holds, because the
        // sample positions in drain count on that rate.
        swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, 48000, &audio.ctx->ch_layout, audio.ctx->sample_fmt,
            audio.ctx->sample_rate, 0, nullptr);
        swr_init(resampler);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    double firstAudioPts = std::nan("");

    auto drain = [&](Decoder& d, bool isVideo, int streamIndex) {
        // One packet may yield no frame or several. The loop ends on a negative result, be it
        // "needs more input" or "end of stream".
        while (avcodec_receive_frame(d.ctx, frame) >= 0) {
            const AVRational tb = format->streams[streamIndex]->time_base;
            const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0
                                                                            : frame->best_effort_timestamp * av_q2d(tb);
            if (isVideo) {
                // The count covers every decoded picture, kept or not: with keepEvery 3, pictures
                // 0, 3 and 6 are kept.
                if (take.pictureCount++ % keepEvery == 0) {
                    // swscale's vector code may write a little past the last row's end: room for it.
                    QImage image((frame->width + 63) & ~63, frame->height + 2, QImage::Format_RGB32);
                    // The scaler is reused while size and format stay the same, and replaced when
                    // a frame differs.
                    scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                        frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                    uint8_t* dst[1] = {image.bits()};
                    const int stride[1] = {int(image.bytesPerLine())};
                    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, stride);
                    // The copy cuts off the padding: a 300 wide frame was scaled into a 320 wide
                    // image.
                    take.pictures.push_back({t, image.copy(0, 0, frame->width, frame->height)});
                }
            } else {
                // Sound is laid out by its times, so a gap in the file shows as silence.
                if (std::isnan(firstAudioPts))
                    firstAudioPts = t;
                // Rounds to a whole frame before doubling, so the index always lands on a left
                // sample: 0.5 s gives frame 24000, index 48000. Times before 0 are put at 0.
                const size_t at = size_t(std::max(0.0, t) * 48000 + 0.5) * 2;
                std::vector<float> out(size_t(frame->nb_samples) * 2 + 64);
                uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
                const int n = swr_convert(resampler, outPlanes, int(out.size() / 2),
                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                if (n > 0) {
                    // Only ever grows, filling with zeros; a block that overlaps an earlier one
                    // overwrites it.
                    if (take.sound.size() < at + size_t(n) * 2)
                        take.sound.resize(at + size_t(n) * 2, 0.f);
                    std::copy_n(out.data(), size_t(n) * 2, take.sound.begin() + at);
                }
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoIndex && video.ctx) {
            avcodec_send_packet(video.ctx, packet);
            drain(video, true, videoIndex);
        } else if (packet->stream_index == audioIndex && audio.ctx) {
            avcodec_send_packet(audio.ctx, packet);
            drain(audio, false, audioIndex);
        }
        av_packet_unref(packet);
    }
    // A null packet marks the end of the stream and makes the decoder give out the frames it held
    // back.
    if (video.ctx) {
        avcodec_send_packet(video.ctx, nullptr);
        drain(video, true, videoIndex);
    }
    if (audio.ctx) {
        avcodec_send_packet(audio.ctx, nullptr);
        drain(audio, false, audioIndex);
    }
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return take;
}

double toneStrength(
    const std::vector<float>& stereo, int rate, double frequency, double centerSeconds, double windowSeconds)
{
    // With a 0.02 s window at 48 kHz, n is 960; centred on 0.5 s it starts at frame 23520.
    const int n = int(windowSeconds * rate);
    const long first = long(centerSeconds * rate) - n / 2;
    double re = 0, im = 0, weights = 0;
    for (int i = 0; i < n; ++i) {
        const long at = first + i;
        // Frames outside the sound add no weight either, so a window cut off at an edge is
        // averaged over what it covers.
        if (at < 0 || size_t(at) * 2 + 1 >= stereo.size())
            continue;
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        const double x = 0.5 * (stereo[size_t(at) * 2] + stereo[size_t(at) * 2 + 1]) * hann;
        // Correlating with both cosine and sine makes the result independent of the tone's phase.
        const double phase = 2 * std::numbers::pi * frequency * double(at) / rate;
        re += x * std::cos(phase);
        im += x * std::sin(phase);
        weights += hann;
    }
    // A sine of amplitude A correlates to about A/2 of the weights, hence the factor 2: a 0.5 tone
    // gives 0.25, then 0.5.
    return weights > 0 ? 2 * std::hypot(re, im) / weights : 0;
}

} // namespace lumaflux::test
