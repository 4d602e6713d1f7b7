#include "recording/webm_writer.h"

#include "media/av_util.h"
#include "recording/encoded_file.h"
#include "recording/picture_scaler.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace lumaflux::recording {

using media::avError;

int defaultVideoBitrate(QSize size)
{
    const double bitsPerPixel = 0.15;
    const double bits = double(size.width()) * size.height() * 30 * bitsPerPixel;
    return int(std::clamp(bits, 300'000.0, 20'000'000.0));
}

struct WebmWriter::State {
    EncodedFile file;
    media::CodecPtr video;
    media::CodecPtr sound;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    media::FramePtr picture;    // the last converted picture, kept to hold it until the end
    media::FramePtr soundFrame; // one encoder frame of sound
    media::PacketPtr packet;
    PictureScaler scaler;
    qint64 lastSlot = -1;            // the picture slot last filled
    std::vector<float> pendingSound; // interleaved: less than one encoder frame, or all before the header
    WebmOptions options;
    qint64 soundFramesSent = 0;
};

WebmWriter::WebmWriter() = default;

WebmWriter::~WebmWriter() = default;

QSize WebmWriter::size() const
{
    return m_state && m_state->video ? QSize(m_state->video->width, m_state->video->height) : QSize();
}

qint64 WebmWriter::soundFramesWritten() const
{
    return m_state ? m_state->soundFramesSent : 0;
}

static bool fail(QString& error, const QString& what, int code)
{
    error = code ? QStringLiteral("%1: %2").arg(what, QString::fromStdString(avError(code))) : what;
    return false;
}

// VP8 for real time: no frames held back, the fastest settings.
static bool openVideoEncoder(WebmWriter::State& s, QSize size, QString& error)
{
    const QString name = s.options.videoEncoder;
    const AVCodec* codec = avcodec_find_encoder_by_name(name.toUtf8().constData());
    if (!codec)
        return fail(error, QStringLiteral("no %1 encoder").arg(name), 0);
    s.video.reset(avcodec_alloc_context3(codec));
    AVCodecContext& v = *s.video;
    v.width = size.width();
    v.height = size.height();
    setPictureColour(v);
    v.time_base = AVRational{1, WebmWriter::kPictureRate};
    v.framerate = AVRational{WebmWriter::kPictureRate, 1};
    v.gop_size = 120;
    v.bit_rate = s.options.videoBitrate > 0 ? s.options.videoBitrate : defaultVideoBitrate(size);
    v.thread_count = s.options.encoderThreads;
    av_opt_set(v.priv_data, "deadline", "realtime", 0);
    av_opt_set_int(v.priv_data, "cpu-used", 16, 0);
    av_opt_set_int(v.priv_data, "lag-in-frames", 0, 0);
    av_opt_set_int(v.priv_data, "auto-alt-ref", 0, 0);
    s.file.prepareEncoder(v);
    const int rc = avcodec_open2(&v, codec, nullptr);
    if (rc < 0)
        return fail(error, QStringLiteral("cannot start the video encoder"), rc);
    return true;
}

bool WebmWriter::open(const QString& path, const WebmOptions& options)
{
    m_state = std::make_unique<State>();
    State& s = *m_state;
    const QSize size(std::max(2, options.size.width() & ~1), std::max(2, options.size.height() & ~1));
    const QByteArray file = path.toUtf8();

    int rc = s.file.create("webm", file);
    if (rc < 0)
        return fail(m_error, QStringLiteral("cannot make a WebM file"), rc);

    s.options = options;
    if (!openVideoEncoder(s, size, m_error))
        return false;

    if (options.withSound) {
        const AVCodec* soundCodec = avcodec_find_encoder_by_name(options.audioEncoder.toUtf8().constData());
        if (!soundCodec)
            return fail(m_error, QStringLiteral("no %1 encoder").arg(options.audioEncoder), 0);
        s.sound.reset(avcodec_alloc_context3(soundCodec));
        AVCodecContext& a = *s.sound;
        a.sample_rate = kSampleRate;
        a.sample_fmt = AV_SAMPLE_FMT_FLT;
        av_channel_layout_default(&a.ch_layout, kChannels);
        a.bit_rate = 128000;
        a.time_base = AVRational{1, kSampleRate};
        s.file.prepareEncoder(a);
        if ((rc = avcodec_open2(&a, soundCodec, nullptr)) < 0)
            return fail(m_error, QStringLiteral("cannot start the sound encoder"), rc);
        s.soundFrame = media::makeFrame();
        s.soundFrame->format = a.sample_fmt;
        s.soundFrame->sample_rate = a.sample_rate;
        av_channel_layout_copy(&s.soundFrame->ch_layout, &a.ch_layout);
        s.soundFrame->nb_samples = a.frame_size > 0 ? a.frame_size : 960;
        if ((rc = av_frame_get_buffer(s.soundFrame.get(), 0)) < 0)
            return fail(m_error, QStringLiteral("out of memory"), rc);
    }

    s.packet = media::makePacket();
    if ((rc = s.file.openForWriting(file)) < 0)
        return fail(m_error, QStringLiteral("cannot create %1").arg(path), rc);
    return true;
}

// The tracks and the header, once the first picture has given the picture size.
static bool writeHeader(WebmWriter::State& s, QSize pictureSize, QString& error)
{
    const QSize size(std::max(2, pictureSize.width() & ~1), std::max(2, pictureSize.height() & ~1));
    if (size != QSize(s.video->width, s.video->height) && !openVideoEncoder(s, size, error))
        return false;
    int rc = 0;
    if (!(s.videoStream = s.file.addTrack(*s.video, rc)))
        return fail(error, QStringLiteral("cannot add the video track"), rc);
    if (s.sound && !(s.soundStream = s.file.addTrack(*s.sound, rc)))
        return fail(error, QStringLiteral("cannot add the sound track"), rc);
    s.picture = media::makeFrame();
    s.picture->format = s.video->pix_fmt;
    s.picture->width = s.video->width;
    s.picture->height = s.video->height;
    if ((rc = av_frame_get_buffer(s.picture.get(), 0)) < 0)
        return fail(error, QStringLiteral("out of memory"), rc);
    // Short clusters: the take reaches the disk every second, not held in memory for long.
    AVDictionary* muxing = nullptr;
    av_dict_set(&muxing, "cluster_time_limit", "1000", 0);
    av_dict_set(&muxing, "cluster_size_limit", "2097152", 0);
    rc = s.file.writeHeader(&muxing);
    av_dict_free(&muxing);
    if (rc < 0)
        return fail(error, QStringLiteral("cannot write the file"), rc);
    return true;
}

// Sends a frame (or nullptr to drain) and writes every packet that comes out.
static bool encode(WebmWriter::State& s, AVCodecContext* codec, AVStream* stream, const AVFrame* frame, QString& error)
{
    bool encodeFailed = false;
    const int rc = s.file.encode(codec, stream, frame, s.packet.get(), encodeFailed);
    if (rc < 0)
        return fail(
            error, encodeFailed ? QStringLiteral("encoding failed") : QStringLiteral("cannot write the file"), rc);
    return true;
}

// Where a picture of the given size goes in the file's picture: as large as fits, centred,
// on even coordinates so the half-size colour planes line up.
static QRect placeInto(QSize picture, QSize frame)
{
    const QSize fitted = picture.scaled(frame, Qt::KeepAspectRatio);
    const int w = std::max(2, fitted.width() & ~1);
    const int h = std::max(2, fitted.height() & ~1);
    const int x = ((frame.width() - w) / 2) & ~1;
    const int y = ((frame.height() - h) / 2) & ~1;
    return QRect(x, y, w, h);
}

static void fillBlack(AVFrame* f)
{
    for (int y = 0; y < f->height; ++y)
        std::fill_n(f->data[0] + y * f->linesize[0], f->width, uint8_t(16));
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < (f->height + 1) / 2; ++y)
            std::fill_n(f->data[p] + y * f->linesize[p], (f->width + 1) / 2, uint8_t(128));
}

// The picture slot (1 / kPictureRate s long) that a time falls in.
static qint64 slotAt(qint64 timeMs)
{
    return std::max<qint64>(0, timeMs) * WebmWriter::kPictureRate / 1000;
}

// Encodes the last picture again for every slot after it, up to (not including) slot.
static bool repeatPictureUntil(WebmWriter::State& s, qint64 slot, QString& error)
{
    for (qint64 next = s.lastSlot + 1; s.lastSlot >= 0 && next < slot; ++next) {
        s.picture->pts = next;
        if (!encode(s, s.video.get(), s.videoStream, s.picture.get(), error))
            return false;
        s.lastSlot = next;
    }
    return true;
}

bool WebmWriter::writePicture(const QImage& picture, qint64 timeMs)
{
    if (!m_state)
        return false;
    State& s = *m_state;
    if (picture.isNull())
        return true;
    if (!s.file.headerWritten()) {
        if (!writeHeader(s, picture.size(), m_error))
            return false;
        if (s.sound && !writeSound(nullptr, 0)) // the sound that came before the first picture
            return false;
    }
    const qint64 slot = slotAt(timeMs);
    if (slot <= s.lastSlot)
        return true; // its slot has a picture already: the first one stands
    // Slots that got no picture (a busy machine) show the one before, so that every
    // player and editor sees the steady rate the file declares.
    if (!repeatPictureUntil(s, slot, m_error))
        return false;
    const QImage source = bgraPicture(picture);
    int rc = av_frame_make_writable(s.picture.get());
    if (rc < 0)
        return fail(m_error, QStringLiteral("out of memory"), rc);
    const QSize frameSize(s.picture->width, s.picture->height);
    const QRect placed = source.size() == frameSize ? QRect(QPoint(), frameSize) : placeInto(source.size(), frameSize);
    if (placed.size() != frameSize)
        fillBlack(s.picture.get());
    if (!s.scaler.scale(source, s.picture.get(), placed))
        return fail(m_error, QStringLiteral("cannot convert the picture"), 0);

    // The first picture is the take's first: it stands from the start.
    s.picture->pts = s.lastSlot < 0 ? 0 : slot;
    if (!encode(s, s.video.get(), s.videoStream, s.picture.get(), m_error))
        return false;
    s.lastSlot = s.picture->pts;
    return s.lastSlot == slot || repeatPictureUntil(s, slot + 1, m_error);
}

static bool sendSoundFrame(WebmWriter::State& s, int frames, QString& error)
{
    AVFrame* f = s.soundFrame.get();
    int rc = av_frame_make_writable(f);
    if (rc < 0)
        return fail(error, QStringLiteral("out of memory"), rc);
    f->nb_samples = frames;
    std::copy_n(s.pendingSound.data(), size_t(frames) * WebmWriter::kChannels, reinterpret_cast<float*>(f->data[0]));
    s.pendingSound.erase(s.pendingSound.begin(), s.pendingSound.begin() + size_t(frames) * WebmWriter::kChannels);
    f->pts = s.soundFramesSent;
    s.soundFramesSent += frames;
    return encode(s, s.sound.get(), s.soundStream, f, error);
}

bool WebmWriter::writeSound(const float* interleaved, int frameCount)
{
    if (!m_state || !m_state->sound)
        return false;
    State& s = *m_state;
    if (frameCount > 0)
        s.pendingSound.insert(s.pendingSound.end(), interleaved, interleaved + size_t(frameCount) * kChannels);
    if (!s.file.headerWritten())
        return true; // encoded once the first picture has set up the file
    const int frameSize = s.sound->frame_size > 0 ? s.sound->frame_size : 960;
    while (s.pendingSound.size() >= size_t(frameSize) * kChannels)
        if (!sendSoundFrame(s, frameSize, m_error))
            return false;
    return true;
}

bool WebmWriter::finish(qint64 endMs)
{
    if (!m_state)
        return false;
    State& s = *m_state;
    if (!s.file.headerWritten()) {
        // Nothing was drawn during the take: black at the size it began with.
        QImage black(s.video->width, s.video->height, QImage::Format_RGB32);
        black.fill(Qt::black);
        if (!writePicture(black, 0))
            return false;
    }
    // The last picture stays until the end of the take.
    const qint64 endSlot = (endMs * kPictureRate + 999) / 1000; // the first slot after the end
    if (!repeatPictureUntil(s, endSlot, m_error))
        return false;
    if (!encode(s, s.video.get(), s.videoStream, nullptr, m_error))
        return false;
    if (s.sound) {
        if (!s.pendingSound.empty()) {
            // A short last frame where the encoder takes one, else padded with silence.
            const int frameSize = s.sound->frame_size > 0 ? s.sound->frame_size : 960;
            if (!(s.sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
                s.pendingSound.resize(size_t(frameSize) * kChannels, 0.f);
            if (!sendSoundFrame(s, int(s.pendingSound.size() / kChannels), m_error))
                return false;
        }
        if (!encode(s, s.sound.get(), s.soundStream, nullptr, m_error))
            return false;
    }
    if (const int rc = s.file.finish(); rc < 0)
        return fail(m_error, QStringLiteral("cannot write the file"), rc);
    m_state.reset();
    return true;
}

void WebmWriter::abandon()
{
    m_state.reset();
}

} // namespace lumaflux::recording
