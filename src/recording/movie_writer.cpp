/*
 * Writes a movie from pictures handed over in order, with sound read from its own opening of the
 * source file. open() sets up the container, the video encoder and, if the source has sound, a
 * track that either copies its packets or decodes, converts and encodes them again. Each
 * writePicture() first brings the sound up to the picture's time, then encodes the picture;
 * finish() flushes the encoders and completes the file. One State holds everything between the
 * calls and has no lock, so calls must not overlap.
 */
#include "recording/movie_writer.h"

#include "media/av_util.h"
#include "media/media_source.h"
#include "recording/encoded_file.h"
#include "recording/picture_scaler.h"
#include "recording/yuv_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace lumaflux::recording {

using media::avError;

std::optional<MovieContainer> movieContainerFor(const QString& path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(u".webm"))
        return MovieContainer::WebM;
    if (lower.endsWith(u".mp4"))
        return MovieContainer::Mp4;
    if (lower.endsWith(u".mkv"))
        return MovieContainer::Matroska;
    return std::nullopt;
}

// The two encoders count quality on different scales, libvpx-vp9 from 0 to 63 and x264 from 0 to
// 51, so one number cannot serve both.
int defaultCrf(MovieContainer container)
{
    return container == MovieContainer::WebM ? 33 : 21;
}

QByteArray ffmpegFilePath(const QString& path)
{
    return QByteArray::fromStdString(media::localFileUrl(path));
}

namespace {

constexpr int kSoundRate = 48000;
// Sound is written up to the picture in hand (the muxer interleaves the two), so
// a file finished early ends its sound with its pictures.
constexpr double kSoundLeadSeconds = 0;

const char* muxerName(MovieContainer c)
{
    switch (c) {
    case MovieContainer::WebM: return "webm";
    case MovieContainer::Mp4: return "mp4";
    case MovieContainer::Matroska: return "matroska";
    }
    return "matroska";
}

// The sound codecs each container takes from a source as they are.
bool containerTakes(MovieContainer c, AVCodecID id)
{
    switch (c) {
    case MovieContainer::WebM: return id == AV_CODEC_ID_OPUS || id == AV_CODEC_ID_VORBIS;
    case MovieContainer::Mp4: return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_MP3;
    case MovieContainer::Matroska:
        return id == AV_CODEC_ID_OPUS || id == AV_CODEC_ID_VORBIS || id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_MP3
            || id == AV_CODEC_ID_FLAC || id == AV_CODEC_ID_AC3;
    }
    return false;
}

} // namespace

struct MovieWriter::State {
    MovieOptions options;
    EncodedFile file;
    media::CodecPtr video;
    AVStream* videoStream = nullptr;
    media::FramePtr picture;
    media::PacketPtr packet = media::makePacket();
    PictureScaler scaler; // pictures of another size than the movie's

    // Sound: the source, and either a copy of its packets or a re-encoding.
    media::MediaSource soundSource;
    AVStream* soundStream = nullptr;
    bool copySound = false;
    media::CodecPtr soundEncoder;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    media::FramePtr decoded = media::makeFrame();
    media::FramePtr soundFrame;
    media::PacketPtr soundPacket = media::makePacket();
    qint64 soundSamplesOut = 0;   // samples handed to the encoder (or copied time, in samples)
    bool soundPositioned = false; // the first decoded sound has been placed on the movie's timeline
    // Set once the source gives no more sound or a copied packet starts past the limit;
    // pumpSound() then does nothing.
    bool soundEnded = false;
    double copiedUntil = 0; // copy: movie seconds the copied packets reach
    // May be infinite when the length is not known beforehand; finish() lowers it to the real end.
    double soundLimit = 0;  // movie seconds where the sound ends

    // The resampler and the fifo are plain C handles, unlike the members around them, and have to
    // be freed by hand. Both stay null in a movie without sound or with copied sound.
    ~State()
    {
        swr_free(&resampler);
        if (fifo)
            av_audio_fifo_free(fifo);
    }
};

MovieWriter::MovieWriter() = default;
MovieWriter::~MovieWriter() = default;

bool MovieWriter::hasSound() const
{
    return m_state && m_state->soundStream;
}

bool MovieWriter::copiesSound() const
{
    return m_state && m_state->copySound;
}

// Keeps the kind of failure and its text for the caller and returns false, so a failing step can
// end with return fail(...). A code of 0 leaves the text without FFmpeg's own words.
bool MovieWriter::fail(Failure failure, const QString& what, int code)
{
    m_failure = failure;
    m_error = code ? QStringLiteral("%1: %2").arg(what, QString::fromStdString(avError(code))) : what;
    return false;
}

static bool openVideoEncoder(MovieWriter::State& s, QString& error, int& code)
{
    const bool vp9 = s.options.container == MovieContainer::WebM;
    const char* name = vp9 ? "libvpx-vp9" : "libx264";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        error = QStringLiteral("no %1 encoder in this FFmpeg").arg(QString::fromLatin1(name));
        return false;
    }
    s.video.reset(avcodec_alloc_context3(codec));
    AVCodecContext& v = *s.video;
    v.width = s.options.size.width();
    v.height = s.options.size.height();
    setPictureColour(v);
    // One tick of the time base is one frame, so a picture's index serves as its pts.
    v.time_base = AVRational{s.options.rateDen, s.options.rateNum};
    v.framerate = AVRational{s.options.rateNum, s.options.rateDen};
    // A key frame at least every two seconds: 30000/1001 gives 59.94, rounded to 60 frames. The
    // bounds keep extreme rates between 1 and 600.
    v.gop_size = std::clamp(int(std::lround(2.0 * s.options.rateNum / s.options.rateDen)), 1, 600);
    v.thread_count = std::max(1, s.options.threads);
    const int crf = s.options.crf >= 0 ? s.options.crf : defaultCrf(s.options.container);
    if (vp9) {
        // Constant quality at the fastest real-time speed, rows encoded in
        // parallel. On a comment storm speed 9 takes 0.6 times speed 8's time
        // for a file about 14 % larger at nearly the same quality; VP8 at its
        // fastest is no faster on two cores and spreads over more cores poorly.
        // ("speed" is libvpx's cpu-used; FFmpeg's cpu-used stops at 8.)
        v.bit_rate = 0;
        av_opt_set(v.priv_data, "deadline", "realtime", 0);
        av_opt_set_int(v.priv_data, "speed", 9, 0);
        av_opt_set_int(v.priv_data, "row-mt", 1, 0);
        av_opt_set_int(v.priv_data, "tile-columns", 2, 0);
        av_opt_set_int(v.priv_data, "lag-in-frames", 0, 0);
        av_opt_set_int(v.priv_data, "crf", crf, 0);
    } else {
        // superfast with the cheapest sub-pixel search and a fixed run of three
        // B-frames: on busy comment storms, CRF 21 gives files of the quality
        // superfast gives at CRF 23, about 8 % smaller, in about 0.8 times the
        // encoding time (superfast itself: the size of veryfast in 0.6 times).
        av_opt_set(v.priv_data, "preset", "superfast", 0);
        av_opt_set(v.priv_data, "x264-params", "subme=0:b-adapt=0", 0);
        av_opt_set_int(v.priv_data, "crf", crf, 0);
    }
    // avcodec_open2 reads the settings, so whatever prepareEncoder sets for this container must be
    // in place before it.
    s.file.prepareEncoder(v);
    code = avcodec_open2(&v, codec, nullptr);
    if (code < 0) {
        error = QStringLiteral("cannot start the video encoder");
        return false;
    }
    return true;
}

// The sound track: the source's packets as they are, or an encoder for the container.
static bool openSound(MovieWriter::State& s, QString& error, int& code)
{
    media::OpenOptions options;
    options.wantVideo = false;
    std::string openError;
    const QByteArray path = ffmpegFilePath(s.options.soundSource);
    if (!s.soundSource.open(path.toStdString(), options, openError) || !s.soundSource.info().hasAudio) {
        s.soundSource.close();
        return true; // no sound in the source: the movie has none
    }
    const AVStream* in = s.soundSource.audioStream();
    // Copying needs both the list above and the muxer's own consent; avformat_query_codec returns
    // something other than 1 when it refuses or does not know, and then the sound is encoded anew.
    s.copySound = containerTakes(s.options.container, in->codecpar->codec_id)
        && avformat_query_codec(s.file.format()->oformat, in->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 1;
    s.soundStream = avformat_new_stream(s.file.format(), nullptr);
    if (!s.soundStream) {
        error = QStringLiteral("cannot add the sound track");
        return false;
    }
    if (s.copySound) {
        if ((code = avcodec_parameters_copy(s.soundStream->codecpar, in->codecpar)) < 0) {
            error = QStringLiteral("cannot add the sound track");
            return false;
        }
        // The source container's tag for the codec may mean nothing in this one; 0 lets the muxer
        // pick its own.
        s.soundStream->codecpar->codec_tag = 0;
        s.soundStream->time_base = in->time_base;
    } else {
        const bool aac = s.options.container == MovieContainer::Mp4;
        const AVCodec* codec = aac ? avcodec_find_encoder(AV_CODEC_ID_AAC) : avcodec_find_encoder_by_name("libopus");
        if (!codec) {
            error = QStringLiteral("no %1 encoder in this FFmpeg").arg(aac ? u"AAC" : u"libopus");
            return false;
        }
        s.soundEncoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext& a = *s.soundEncoder;
        a.sample_rate = kSoundRate;
        a.sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
        // Mono stays mono and anything wider is mixed down to stereo: six channels give min(2, 6)
        // = 2. The max keeps the count at one or more.
        av_channel_layout_default(
            &a.ch_layout, std::min(2, std::max(1, s.soundSource.audioCodec()->ch_layout.nb_channels)));
        a.bit_rate = aac ? 160000 : 128000;
        a.time_base = AVRational{1, kSoundRate};
        s.file.prepareEncoder(a);
        if ((code = avcodec_open2(&a, codec, nullptr)) < 0) {
            error = QStringLiteral("cannot start the sound encoder");
            return false;
        }
        if ((code = avcodec_parameters_from_context(s.soundStream->codecpar, &a)) < 0) {
            error = QStringLiteral("cannot add the sound track");
            return false;
        }
        s.soundStream->time_base = a.time_base;
        AVCodecContext* dec = s.soundSource.audioCodec();
        code = swr_alloc_set_opts2(&s.resampler, &a.ch_layout, a.sample_fmt, a.sample_rate, &dec->ch_layout,
            dec->sample_fmt, dec->sample_rate, 0, nullptr);
        if (code < 0 || (code = swr_init(s.resampler)) < 0) {
            error = QStringLiteral("cannot convert the sound");
            return false;
        }
        s.fifo = av_audio_fifo_alloc(a.sample_fmt, a.ch_layout.nb_channels, 4096);
        s.soundFrame = media::makeFrame();
        s.soundFrame->format = a.sample_fmt;
        s.soundFrame->sample_rate = a.sample_rate;
        av_channel_layout_copy(&s.soundFrame->ch_layout, &a.ch_layout);
        // An encoder with a fixed frame size must be fed that many samples; 0 means it takes any
        // number, and 1024 is used. drainFifo() makes the same choice, and the two must agree
        // because it fills this buffer.
        s.soundFrame->nb_samples = a.frame_size > 0 ? a.frame_size : 1024;
        if (!s.fifo || (code = av_frame_get_buffer(s.soundFrame.get(), 0)) < 0) {
            error = QStringLiteral("out of memory");
            return false;
        }
    }
    // The seek may land before the wanted time; both ways of writing the sound drop what ends
    // before soundFrom.
    if (s.options.soundFrom > 0)
        s.soundSource.seekContainer(s.options.soundFrom);
    return true;
}

// The order matters. The container comes first because both encoders are prepared for it, the
// tracks are added before the header, and the header is written last; writePicture() and finish()
// refuse to work until then. The output is opened only after the encoders have started, so a
// missing encoder is reported as an Encoder failure and not as Create. A failed open() leaves its
// State in place until abandon(), another open() or the destructor.
bool MovieWriter::open(const QString& path, const MovieOptions& options)
{
    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.options = options;
    s.soundLimit = options.endSeconds;
    // 4:2:0 pictures need even sides: 853 becomes 852, and nothing goes below 2.
    s.options.size = QSize(std::max(2, options.size.width() & ~1), std::max(2, options.size.height() & ~1));
    const QByteArray file = ffmpegFilePath(path);

    int rc = s.file.create(muxerName(options.container), file);
    if (rc < 0)
        return fail(Failure::Encoder, QStringLiteral("cannot make the movie file"), rc);
    QString what;
    if (!openVideoEncoder(s, what, rc))
        return fail(Failure::Encoder, what, rc);
    if (!(s.videoStream = s.file.addTrack(*s.video, rc)))
        return fail(Failure::Encoder, QStringLiteral("cannot add the video track"), rc);
    s.videoStream->avg_frame_rate = s.video->framerate;
    if (!options.soundSource.isEmpty() && !openSound(s, what, rc))
        return fail(Failure::Encoder, what, rc);

    s.picture = media::makeFrame();
    s.picture->format = s.video->pix_fmt;
    s.picture->width = s.video->width;
    s.picture->height = s.video->height;
    if ((rc = av_frame_get_buffer(s.picture.get(), 0)) < 0)
        return fail(Failure::Encoder, QStringLiteral("out of memory"), rc);

    if ((rc = s.file.openForWriting(file)) < 0)
        return fail(Failure::Create, QStringLiteral("cannot create the file"), rc);
    AVDictionary* muxing = nullptr;
    // Has the index moved to the front of the file at the end, so that playback can begin before
    // the whole file is there.
    if (options.container == MovieContainer::Mp4)
        av_dict_set(&muxing, "movflags", "+faststart", 0);
    rc = s.file.writeHeader(&muxing);
    av_dict_free(&muxing);
    if (rc < 0)
        return fail(Failure::Write, QStringLiteral("cannot write the file"), rc);
    return true;
}

// Encodes whole encoder frames out of the fifo (all of it, padded, when last).
static int drainFifo(MovieWriter::State& s, bool last, bool& encodeFailed)
{
    encodeFailed = false;
    AVCodecContext* a = s.soundEncoder.get();
    const int frameSize = a->frame_size > 0 ? a->frame_size : 1024;
    // Samples collect in the fifo because decoded blocks need not have the encoder's frame size.
    // With 2500 samples and frames of 1024, two frames go out and 452 samples stay for the next
    // call; with last set they go out too.
    while (av_audio_fifo_size(s.fifo) >= frameSize || (last && av_audio_fifo_size(s.fifo) > 0)) {
        AVFrame* f = s.soundFrame.get();
        // The encoder may still hold the buffer of the frame before; this gives the frame a fresh
        // one in that case.
        int rc = av_frame_make_writable(f);
        if (rc < 0)
            return rc;
        const int n = std::min(frameSize, av_audio_fifo_size(s.fifo));
        f->nb_samples = frameSize;
        // Silence first, so that a short last frame has no leftovers of the one before behind its
        // n samples.
        av_samples_set_silence(f->data, 0, frameSize, a->ch_layout.nb_channels, a->sample_fmt);
        av_audio_fifo_read(s.fifo, reinterpret_cast<void**>(f->data), n);
        if (n < frameSize && (a->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            f->nb_samples = n;
        f->pts = s.soundSamplesOut;
        s.soundSamplesOut += f->nb_samples;
        if ((rc = s.file.encode(a, s.soundStream, f, s.soundPacket.get(), encodeFailed)) < 0)
            return rc;
    }
    return 0;
}

// The source's packets as they are, moved to the movie's timeline, until the
// copied sound reaches untilSeconds (or the source ends).
static int copySoundUntil(MovieWriter::State& s, double untilSeconds, bool& writeFailed)
{
    AVFormatContext* ic = s.soundSource.format();
    const AVStream* in = s.soundSource.audioStream();
    const double from = s.options.soundFrom;
    AVPacket* pkt = s.soundPacket.get();
    // The shift in the source's own ticks: with soundFrom 10, a start time of 0.5 and ticks of
    // 1/1000, it is 10500, so a packet at 10520 lands at 20, which is 0.02 seconds into the movie.
    const int64_t shift = av_rescale_q(
        int64_t(std::llround((from + s.soundSource.startTime()) * AV_TIME_BASE)), AV_TIME_BASE_Q, in->time_base);
    while (s.copiedUntil < untilSeconds) {
        const int rc = av_read_frame(ic, pkt);
        if (rc < 0) {
            s.soundEnded = true;
            return 0;
        }
        if (pkt->stream_index != s.soundSource.audioIndex() || pkt->pts == AV_NOPTS_VALUE) {
            av_packet_unref(pkt);
            continue;
        }
        const double start = media::toSeconds(pkt->pts, in->time_base) - s.soundSource.startTime() - from;
        const double length = media::toSeconds(pkt->duration, in->time_base);
        // A packet reaching across the start is kept whole, since coded sound cannot be cut inside
        // a packet; its time then comes out below zero. A length that is not a number counts as 0.
        if (start + (std::isnan(length) ? 0 : length) <= 0) { // before the movie's start
            av_packet_unref(pkt);
            continue;
        }
        if (start >= s.soundLimit) { // past the movie's end
            av_packet_unref(pkt);
            s.soundEnded = true;
            return 0;
        }
        s.copiedUntil = start + (std::isnan(length) ? 0 : length);
        pkt->pts -= shift;
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts -= shift;
        pkt->pos = -1;
        pkt->stream_index = s.soundStream->index;
        // The muxer may have changed the track's time base in writing the header, so the ticks are
        // converted even though openSound() copied the source's.
        av_packet_rescale_ts(pkt, in->time_base, s.soundStream->time_base);
        const int wrc = s.file.writePacket(pkt);
        av_packet_unref(pkt);
        if (wrc < 0) {
            writeFailed = true;
            return wrc;
        }
    }
    return 0;
}

// The source's sound decoded, converted, placed on the movie's timeline and
// encoded, until it reaches untilSeconds (or the source ends).
static int encodeSoundUntil(MovieWriter::State& s, double untilSeconds, bool& writeFailed)
{
    AVFormatContext* ic = s.soundSource.format();
    const AVStream* in = s.soundSource.audioStream();
    const double from = s.options.soundFrom;
    AVPacket* pkt = s.soundPacket.get();
    AVCodecContext* dec = s.soundSource.audioCodec();
    AVCodecContext* enc = s.soundEncoder.get();
    const int channels = enc->ch_layout.nb_channels;
    const qint64 untilSamples = qint64(std::llround(untilSeconds * kSoundRate));
    // Samples already encoded and samples waiting in the fifo both count as reached. For picture
    // 30 at 30 frames a second the goal is 48000: 46 frames of 1024 (47104) and 896 waiting
    // samples meet it.
    while (s.soundSamplesOut + av_audio_fifo_size(s.fifo) < untilSamples) {
        const int rc = media::receiveFrame(dec, s.decoded.get(), pkt, [&](AVPacket* p) {
            for (;;) {
                const int r = av_read_frame(ic, p);
                if (r < 0)
                    return 0;
                if (p->stream_index == s.soundSource.audioIndex())
                    return 1;
                av_packet_unref(p);
            }
        });
        // The end of the source and a decoding error are treated alike: the sound stops here and
        // the pictures go on.
        if (rc < 0) {
            s.soundEnded = true;
            break;
        }
        AVFrame* f = s.decoded.get();
        // Converted to the encoder's format, then placed: the first block by its time
        // (silence before it, or its head cut off), later ones following on.
        const int capacity = int(av_rescale_rnd(swr_get_delay(s.resampler, dec->sample_rate) + f->nb_samples,
                                 kSoundRate, dec->sample_rate, AV_ROUND_UP))
            + 16;
        uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, channels, capacity, enc->sample_fmt, 0) < 0)
            return AVERROR(ENOMEM);
        const int got = swr_convert(
            s.resampler, converted, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        int skip = 0;
        if (!s.soundPositioned && got > 0) {
            const double t = s.soundSource.frameTime(f, in);
            // A block timed at 10.02 with soundFrom 10 gives 960, so that many silent samples go
            // in first; one at 9.99 gives -480, and its first 480 samples are cut off. Without a
            // time the block is put at the start.
            const qint64 at = std::isnan(t) ? 0 : qint64(std::llround((t - from) * kSoundRate));
            if (at > 0) {
                uint8_t** gap = nullptr;
                if (av_samples_alloc_array_and_samples(&gap, nullptr, channels, int(at), enc->sample_fmt, 0) >= 0) {
                    av_samples_set_silence(gap, 0, int(at), channels, enc->sample_fmt);
                    av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(gap), int(at));
                    av_freep(&gap[0]);
                    av_freep(&gap);
                }
            }
            skip = at < 0 ? int(std::min<qint64>(-at, got)) : 0;
            // A block that lies wholly before the start is dropped and leaves the flag unset, so
            // the next one is placed by its own time.
            if (skip < got)
                s.soundPositioned = true;
        }
        if (got > skip) {
            std::vector<void*> planes(static_cast<size_t>(channels), nullptr);
            const int bytesPerSample = av_get_bytes_per_sample(enc->sample_fmt);
            const bool planar = av_sample_fmt_is_planar(enc->sample_fmt);
            // Planar sound keeps each channel in a plane of its own; interleaved sound has one
            // plane where a step of one sample spans all channels. Skipping 480 stereo float
            // samples moves 480 * 4 = 1920 bytes in each plane, or 3840 in the single one.
            for (int c = 0; c < (planar ? channels : 1); ++c)
                planes[size_t(c)] = converted[c] + size_t(skip) * bytesPerSample * (planar ? 1 : channels);
            av_audio_fifo_write(s.fifo, planes.data(), got - skip);
        }
        av_freep(&converted[0]);
        av_freep(&converted);
        bool encodeFailed = false;
        if (const int erc = drainFifo(s, false, encodeFailed); erc < 0) {
            writeFailed = !encodeFailed;
            return erc;
        }
    }
    return 0;
}

// Reads the source's sound on until the movie's sound reaches untilSeconds (or the source
// ends). Returns 0 or a negative code, writeFailed telling whether the file refused it.
static int pumpSound(MovieWriter::State& s, double untilSeconds, bool& writeFailed)
{
    writeFailed = false;
    if (!s.soundStream || s.soundEnded)
        return 0;
    // For a movie of unknown length the limit can be infinite and the wanted time wins; otherwise
    // no sound is asked for past the end.
    untilSeconds = std::min(untilSeconds, s.soundLimit);
    return s.copySound ? copySoundUntil(s, untilSeconds, writeFailed) : encodeSoundUntil(s, untilSeconds, writeFailed);
}

static int writeVideo(MovieWriter::State& s, const QImage& image, qint64 index, bool& encodeFailed)
{
    const QImage source = bgraPicture(image);
    encodeFailed = true;
    // The encoder may still hold the picture before, so its buffer must not be overwritten.
    int rc = av_frame_make_writable(s.picture.get());
    if (rc < 0)
        return rc;
    if (source.size() == QSize(s.picture->width, s.picture->height)) {
        const YuvPlanes planes{{s.picture->data[0], s.picture->data[1], s.picture->data[2]},
            {s.picture->linesize[0], s.picture->linesize[1], s.picture->linesize[2]}};
        convertBgraToYuv420(source.constBits(), int(source.bytesPerLine()), source.width(), source.height(), planes);
        s.picture->pts = index;
        return s.file.encode(s.video.get(), s.videoStream, s.picture.get(), s.packet.get(), encodeFailed);
    }
    // Another size: scaled on the way.
    if (!s.scaler.scale(source, s.picture.get(), QRect(0, 0, s.picture->width, s.picture->height)))
        return AVERROR(EINVAL);
    s.picture->pts = index;
    return s.file.encode(s.video.get(), s.videoStream, s.picture.get(), s.packet.get(), encodeFailed);
}

// Indexes have to rise from call to call, since the index is the pts. The sound goes first and
// only up to the picture's start: at 30 frames a second picture 0 asks for none and picture 15 for
// half a second. The sound under the last picture is left to finish().
bool MovieWriter::writePicture(const QImage& picture, qint64 index)
{
    if (!m_state || !m_state->file.headerWritten())
        return false;
    State& s = *m_state;
    const double seconds = double(index) * s.options.rateDen / s.options.rateNum;
    bool writeFailed = false;
    if (const int rc = pumpSound(s, seconds + kSoundLeadSeconds, writeFailed); rc < 0)
        return fail(writeFailed ? Failure::Write : Failure::Encoder,
            writeFailed ? QStringLiteral("cannot write the file") : QStringLiteral("sound encoding failed"), rc);
    bool encodeFailed = false;
    if (const int rc = writeVideo(s, picture, index, encodeFailed); rc < 0)
        return fail(encodeFailed ? Failure::Encoder : Failure::Write,
            encodeFailed ? QStringLiteral("video encoding failed") : QStringLiteral("cannot write the file"), rc);
    return true;
}

// The null frame makes the video encoder give out the pictures it still holds. The sound and its
// encoder follow, and file.finish() comes last, since no packet can be written after it. Success
// drops the State, so hasSound() and copiesSound() answer false afterwards and a second call
// fails; a failure keeps it.
bool MovieWriter::finish(double endSeconds)
{
    if (!m_state || !m_state->file.headerWritten())
        return false;
    State& s = *m_state;
    bool encodeFailed = false;
    if (const int rc = s.file.encode(s.video.get(), s.videoStream, nullptr, s.packet.get(), encodeFailed); rc < 0)
        return fail(encodeFailed ? Failure::Encoder : Failure::Write,
            encodeFailed ? QStringLiteral("video encoding failed") : QStringLiteral("cannot write the file"), rc);
    if (s.soundStream) {
        // A movie stopped early ends before the planned limit; lowering it makes copied packets
        // stop there too.
        s.soundLimit = std::min(s.soundLimit, endSeconds);
        bool writeFailed = false;
        if (const int rc = pumpSound(s, endSeconds, writeFailed); rc < 0)
            return fail(writeFailed ? Failure::Write : Failure::Encoder, QStringLiteral("cannot write the sound"), rc);
        if (s.soundEncoder) {
            // Exactly as long as the pictures (or the source's sound, when shorter).
            const qint64 endSamples = qint64(std::llround(endSeconds * kSoundRate));
            const qint64 extra = s.soundSamplesOut + av_audio_fifo_size(s.fifo) - endSamples;
            if (extra > 0)
                av_audio_fifo_drain(s.fifo, int(std::min<qint64>(extra, av_audio_fifo_size(s.fifo))));
            // What is left is shorter than a frame and would stay in the fifo without last; the
            // null frame then empties the encoder.
            int rc = drainFifo(s, true, encodeFailed);
            if (rc >= 0)
                rc = s.file.encode(s.soundEncoder.get(), s.soundStream, nullptr, s.soundPacket.get(), encodeFailed);
            if (rc < 0)
                return fail(
                    encodeFailed ? Failure::Encoder : Failure::Write, QStringLiteral("cannot write the sound"), rc);
        }
    }
    if (const int rc = s.file.finish(); rc < 0)
        return fail(Failure::Write, QStringLiteral("cannot write the file"), rc);
    m_state.reset();
    return true;
}

void MovieWriter::abandon()
{
    m_state.reset();
}

} // namespace lumaflux::recording
