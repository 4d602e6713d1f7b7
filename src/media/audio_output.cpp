#include "media/audio_output.h"

#include "media/media_engine.h"
#include "media/sound_tap.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace lumaflux::media {

namespace {
constexpr int kRate = SoundTap::kSampleRate;
constexpr int kChannels = SoundTap::kChannels;
constexpr int kBytesPerFrame = kChannels * int(sizeof(float));
constexpr double kReadAhead = 0.5;     // seconds of decoded sound kept ready
constexpr double kDeviceBuffer = 0.25; // seconds asked of the device's buffer (rides out a busy machine)
constexpr double kPacedLead = 0.02;    // without a device: hand out this far ahead of the clock
// A device that has not started to play what it was given gets this long (a suspended
// card or a Bluetooth headset wakes slowly); once it plays, a stop this long is a stall.
constexpr double kDeviceStartGrace = 6.0;
constexpr double kDeviceStallLimit = 1.0;
// After a stall or a device error the sound is paced by the clock, and the device is
// opened again after this long, doubling up to the longest while it keeps failing.
constexpr double kDeviceRetryFirst = 0.5;
constexpr double kDeviceRetryLongest = 8.0;
// A device that starts this far behind the clock is opened again at the clock.
constexpr double kLateStartLimit = 0.25;
} // namespace

AudioOutput::AudioOutput(MediaEngine* engine, const QAudioDevice& device) : m_engine(engine), m_device(device) { }

AudioOutput::~AudioOutput()
{
    // The sink's destructor turns the event loop; nothing of ours may run inside it.
    m_closing = true;
    if (m_timer)
        m_timer->stop();
    delete std::exchange(m_sink, nullptr);
    m_io = nullptr;
    swr_free(&m_swr);
}

void AudioOutput::init()
{
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &AudioOutput::tick);
    m_timer->start();
    m_useDevice = !m_device.isNull() && m_engine->rate() == 1.0;
    m_engine->postEvent([ev = m_engine->events().audioReady] { ev(0); });
    tick();
}

void AudioOutput::playingChanged()
{
    tick();
}

void AudioOutput::rateChanged()
{
    tick();
}

// Brings the device in line with the engine's play state and rate. Every tick does this,
// so that a change is never lost, whichever call noticed it first.
void AudioOutput::followEngine()
{
    const bool want = !m_device.isNull() && !m_deviceFailed && m_engine->rate() == 1.0;
    if (want != m_useDevice) {
        m_useDevice = want;
        if (!want)
            stopDevice(); // other rates play without sound, paced by the clock
    }
    if (!m_sink)
        return;
    if (!m_engine->playing()) {
        if (m_sink->state() != QAudio::SuspendedState && m_sink->state() != QAudio::StoppedState)
            m_sink->suspend();
    } else if (m_sink->state() == QAudio::SuspendedState) {
        m_sink->resume();
    }
}

void AudioOutput::startDevice()
{
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(kChannels);
    format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    format.setSampleFormat(QAudioFormat::Float);
    if (!m_device.isFormatSupported(format)) {
        m_deviceFailed = true;
        m_useDevice = false;
        return;
    }
    m_sink = new QAudioSink(m_device, format, this);
    m_sink->setBufferSize(int(kRate * kDeviceBuffer) * kBytesPerFrame);
    m_io = m_sink->start();
    if (!m_io || m_sink->error() != QAudio::NoError) {
        retryDeviceLater();
        return;
    }
    if (!m_engine->playing())
        m_sink->suspend();
    m_writtenFrames = 0;
    m_wroteSince = false;
    m_lastHeard = -1;
    m_lastHeardChange = monotonicSeconds();
    m_heardSinceStart = false;
}

void AudioOutput::retryDeviceLater()
{
    stopDevice();
    m_deviceRetryAt = monotonicSeconds() + m_deviceRetryDelay;
    m_deviceRetryDelay = std::min(m_deviceRetryDelay * 2, kDeviceRetryLongest);
}

// Hands the sound up to the clock's position on without playing it, so that a
// device (re)opened now starts where the picture is.
void AudioOutput::skipToClock()
{
    const double now = m_engine->clock().now();
    const double behind = now - m_readTime;
    const size_t frames = behind > 0 ? std::min(pendingFrames(), size_t(behind * kRate)) : 0;
    if (frames > 0) {
        if (m_engine->taps().active())
            m_engine->taps().deliver(m_pcm.data() + m_readPos, int(frames), m_readTime, m_engine->clock().now());
        consume(frames);
    }
    // What is not decoded yet up to there is dropped as it comes.
    if (pendingFrames() == 0)
        m_trimTarget = std::max(m_trimTarget, now);
}

// The sink is stopped now and destroyed from the event loop later: Qt's PulseAudio sink
// turns the event loop in its destructor, which would run our timer and queued calls in
// the middle of whatever called this (and free the sink twice through a second flush).
void AudioOutput::stopDevice()
{
    if (!m_sink)
        return;
    QAudioSink* sink = std::exchange(m_sink, nullptr);
    m_io = nullptr;
    sink->stop();
    sink->deleteLater();
}

void AudioOutput::tick()
{
    if (m_closing || m_engine->aborted())
        return;
    followEngine();
    readInput();
    if (m_engine->playing())
        output();
}

void AudioOutput::readInput()
{
    PacketQueue& queue = m_engine->audioPackets();
    AVCodecContext* codec = m_engine->source().audioCodec();
    const size_t want = size_t(kRate * kReadAhead);
    while (pendingFrames() < want || queue.frontIsFlush()) {
        PacketItem it;
        if (!queue.pop(it, false))
            break;
        if (it.kind == PacketItem::Flush) {
            handleFlush(it.serial, it.target);
            continue;
        }
        if (it.serial != m_serial || m_inputEnded) {
            av_packet_free(&it.packet);
            continue;
        }
        if (it.kind == PacketItem::End) {
            avcodec_send_packet(codec, nullptr);
            decodeFrames();
            m_inputEnded = true;
            continue;
        }
        avcodec_send_packet(codec, it.packet);
        av_packet_free(&it.packet);
        decodeFrames();
    }
}

void AudioOutput::decodeFrames()
{
    AVCodecContext* codec = m_engine->source().audioCodec();
    while (avcodec_receive_frame(codec, m_frame.get()) == 0) {
        appendFrame(m_frame.get());
        av_frame_unref(m_frame.get());
    }
}

void AudioOutput::appendFrame(const AVFrame* frame)
{
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0)
        return;
    AVChannelLayout in{};
    if (av_channel_layout_check(&frame->ch_layout) && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&in, &frame->ch_layout);
    else
        av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
    const uint64_t layoutHash = (uint64_t(in.order) << 56) ^ (uint64_t(in.nb_channels) << 48)
        ^ (in.order == AV_CHANNEL_ORDER_NATIVE ? in.u.mask : 0);
    if (!m_swr || m_swrRate != frame->sample_rate || m_swrFormat != frame->format || m_swrLayoutHash != layoutHash) {
        swr_free(&m_swr);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_FLT, kRate, &in, AVSampleFormat(frame->format),
                frame->sample_rate, 0, nullptr)
                < 0
            || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            av_channel_layout_uninit(&in);
            return;
        }
        m_swrRate = frame->sample_rate;
        m_swrFormat = frame->format;
        m_swrLayoutHash = layoutHash;
    }
    av_channel_layout_uninit(&in);

    const double t = m_engine->source().frameTime(frame, m_engine->source().audioStream());
    double start = m_nextTime;
    if (m_afterFlush) {
        m_afterFlush = false;
        start = std::isnan(t) ? m_trimTarget : t;
        // Sound that begins after the seek target is preceded by silence, so that the
        // sound's clock runs from the target.
        if (start > m_trimTarget && start - m_trimTarget < 10)
            start = m_trimTarget;
        m_nextTime = start;
    }
    // A gap in the stream (or sound that begins after the seek target): fill it with silence.
    if (!std::isnan(t) && t > m_nextTime + 0.002 && t - m_nextTime < 10) {
        const size_t gap = size_t(std::lround((t - m_nextTime) * kRate));
        if (m_readPos == m_pcm.size())
            m_readTime = m_nextTime;
        m_pcm.insert(m_pcm.end(), gap * kChannels, 0.0f);
        m_nextTime += double(gap) / kRate;
    }

    if (m_readPos > 0 && m_readPos * 2 > m_pcm.size()) {
        m_pcm.erase(m_pcm.begin(), m_pcm.begin() + qsizetype(m_readPos));
        m_readPos = 0;
    }
    const int capacity = swr_get_out_samples(m_swr, frame->nb_samples);
    if (capacity <= 0)
        return;
    const size_t old = m_pcm.size();
    m_pcm.resize(old + size_t(capacity) * kChannels);
    uint8_t* outPtr = reinterpret_cast<uint8_t*>(m_pcm.data() + old);
    const int n = swr_convert(
        m_swr, &outPtr, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    m_pcm.resize(old + size_t(std::max(0, n)) * kChannels);
    if (n <= 0)
        return;
    const double chunkStart = m_nextTime;
    m_nextTime += double(n) / kRate;
    // Trim what lies before the seek target.
    size_t skip = 0;
    if (chunkStart < m_trimTarget)
        skip = std::min(size_t(n), size_t(std::lround((m_trimTarget - chunkStart) * kRate)));
    if (skip > 0)
        m_pcm.erase(m_pcm.begin() + qsizetype(old), m_pcm.begin() + qsizetype(old + skip * kChannels));
    if (old == m_readPos) // nothing was pending: the first kept sample sets the read time
        m_readTime = chunkStart + double(skip) / kRate;
}

void AudioOutput::handleFlush(int serial, double target)
{
    avcodec_flush_buffers(m_engine->source().audioCodec());
    swr_free(&m_swr);
    m_serial = serial;
    m_trimTarget = target;
    m_afterFlush = true;
    m_pcm.clear();
    m_readPos = 0;
    m_readTime = m_nextTime = target;
    m_inputEnded = false;
    m_endPosted = false;
    if (m_sink) {
        stopDevice(); // drop what the device still holds of the old position
        startDevice();
    }
    if (m_engine->taps().active())
        m_engine->taps().discontinuity();
    m_engine->postEvent([ev = m_engine->events().audioReady, serial] { ev(serial); });
}

void AudioOutput::consume(size_t frames)
{
    m_readPos += frames * kChannels;
    m_readTime += double(frames) / kRate;
    if (m_readPos >= m_pcm.size()) {
        m_pcm.clear();
        m_readPos = 0;
    }
}

void AudioOutput::output()
{
    if (m_useDevice && !m_sink && !m_deviceFailed && monotonicSeconds() >= m_deviceRetryAt) {
        skipToClock();
        startDevice();
    }
    if (m_sink)
        outputDevice();
    else
        outputPaced();
}

void AudioOutput::outputDevice()
{
    if (m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
        retryDeviceLater(); // the device went away: go on without it, and try it again later
        outputPaced();
        return;
    }
    const size_t pending = pendingFrames();
    const size_t room = size_t(std::max<qint64>(0, m_sink->bytesFree())) / kBytesPerFrame;
    const size_t frames = std::min(pending, room);
    if (frames > 0) {
        const float* data = m_pcm.data() + m_readPos;
        const qint64 written = m_io->write(reinterpret_cast<const char*>(data), qint64(frames) * kBytesPerFrame);
        const size_t done = written > 0 ? size_t(written) / kBytesPerFrame : 0;
        if (done > 0) {
            if (!m_wroteSince) {
                m_writeBaseTime = m_readTime;
                m_wroteSince = true;
            }
            if (m_engine->taps().active())
                m_engine->taps().deliver(data, int(done), m_readTime, m_engine->clock().now());
            consume(done);
            m_writtenFrames += int64_t(done);
        }
    }
    if (!m_wroteSince)
        return;
    const double now = monotonicSeconds();
    const int64_t buffered = std::max<int64_t>(0, m_sink->bufferSize() - m_sink->bytesFree()) / kBytesPerFrame;
    const int64_t heardFrames = std::max<int64_t>(0, m_writtenFrames - buffered);
    const double heard = m_writeBaseTime + double(heardFrames) / kRate;
    static const bool debug = qEnvironmentVariableIntValue("LUMAFLUX_MEDIA_DEBUG");
    if (debug)
        qDebug("audio: state %d buf %d free %lld written %lld heard %.3f clock %.3f", int(m_sink->state()),
            int(m_sink->bufferSize()), qint64(m_sink->bytesFree()), qint64(m_writtenFrames), heard,
            m_engine->clock().now());
    // The device is the master while it plays what it was given; before it has started (a
    // device that starts late) and once it has run dry (the sound ended before the
    // picture) the clock runs on by itself.
    // Played from a buffer that holds sound: the device is awake. (Right after a write the
    // buffer can read as empty, which says nothing yet.)
    if (heardFrames > 0 && buffered > 0 && !m_heardSinceStart) {
        m_heardSinceStart = true;
        m_deviceRetryDelay = kDeviceRetryFirst;
        // A device that woke late plays sound the picture has passed: open it again at the
        // clock rather than pull the picture back.
        if (m_engine->clock().running() && m_engine->clock().now() - heard > kLateStartLimit) {
            stopDevice();
            skipToClock();
            startDevice();
            m_heardSinceStart = true; // the device is awake now: a stop is a stall again
            return;
        }
    }
    if (heardFrames > 0 && buffered > 0)
        m_engine->clock().syncToAudio(heard, now, m_serial);
    const double patience = m_heardSinceStart ? kDeviceStallLimit : kDeviceStartGrace;
    if (heard != m_lastHeard) {
        m_lastHeard = heard;
        m_lastHeardChange = now;
    } else if (now - m_lastHeardChange > patience && (buffered > 0 || pendingFrames() > 0)) {
        retryDeviceLater(); // the device does not play: pace the sound by the clock meanwhile
        return;
    }
    if (m_inputEnded && pendingFrames() == 0 && buffered == 0 && !m_endPosted) {
        m_endPosted = true;
        m_engine->postEvent(
            [ev = m_engine->events().audioEnded, serial = m_serial, end = m_readTime] { ev(serial, end); });
    }
}

void AudioOutput::outputPaced()
{
    MediaClock& clock = m_engine->clock();
    if (clock.serial() != m_serial)
        return;
    const double now = clock.now();
    const size_t pending = pendingFrames();
    if (pending > 0) {
        const double ahead = now + kPacedLead - m_readTime;
        const size_t frames = ahead > 0 ? std::min(pending, size_t(std::ceil(ahead * kRate))) : 0;
        if (frames > 0) {
            if (m_engine->taps().active())
                m_engine->taps().deliver(m_pcm.data() + m_readPos, int(frames), m_readTime, m_engine->clock().now());
            consume(frames);
        }
    }
    if (m_inputEnded && pendingFrames() == 0 && now >= m_readTime && !m_endPosted) {
        m_endPosted = true;
        m_engine->postEvent(
            [ev = m_engine->events().audioEnded, serial = m_serial, end = m_readTime] { ev(serial, end); });
    }
}

} // namespace lumaflux::media
