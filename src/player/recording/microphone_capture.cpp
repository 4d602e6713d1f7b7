/*
 * Feeds the default microphone into one take's encoder as stereo float blocks placed on the take's
 * clock. start picks a format the device accepts and opens it; from then on each readyRead runs
 * readAvailable, which converts the waiting bytes in m_converted and passes them on with their
 * start position. stop undoes start and also runs from the destructor.
 */
#include "microphone_capture.h"

#include "take_encoder.h"

#include <QAudioSource>
#include <QMediaDevices>

#include <cmath>

namespace lumaflux::recording {

MicrophoneCapture::MicrophoneCapture(TakeEncoder& encoder, const TakeClock& clock, QObject* parent)
    : QObject(parent), m_encoder(encoder), m_clock(clock)
{
}

MicrophoneCapture::~MicrophoneCapture()
{
    stop();
}

bool MicrophoneCapture::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    QAudioFormat wanted;
    wanted.setSampleRate(SoundTimeline::kSampleRate);
    wanted.setChannelCount(2);
    wanted.setSampleFormat(QAudioFormat::Float);
    // Stereo float, mono float, then mono 16-bit are tried. The rate stays fixed because
    // readAvailable does not resample.
    if (!device.isFormatSupported(wanted)) {
        wanted.setChannelCount(1);
        if (!device.isFormatSupported(wanted)) {
            wanted.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(wanted))
                return false;
        }
    }
    m_format = wanted;
    m_source = std::make_unique<QAudioSource>(device, wanted);
    m_source->setBufferSize(wanted.bytesForDuration(100'000));
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_input = nullptr;
        return false;
    }
    connect(m_input, &QIODevice::readyRead, this, &MicrophoneCapture::readAvailable);
    return true;
}

void MicrophoneCapture::stop()
{
    if (!m_source)
        return;
    // Cut off first, so stopping the source cannot call readAvailable. The source owns m_input, so
    // the pointer is dropped along with it.
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_source->stop();
    m_source.reset();
    m_input = nullptr;
}

void MicrophoneCapture::readAvailable()
{
    if (!m_input)
        return;
    const QByteArray bytes = m_input->readAll();
    const int channels = m_format.channelCount();
    const int frames = m_format.framesForBytes(qsizetype(bytes.size()));
    if (frames <= 0)
        return;
    m_converted.resize(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            // With one channel, both output sides take sample i.
            const int from = i * channels + std::min(c, channels - 1);
            m_converted[size_t(i) * 2 + c] = m_format.sampleFormat() == QAudioFormat::Float
                ? reinterpret_cast<const float*>(bytes.constData())[from]
                : reinterpret_cast<const qint16*>(bytes.constData())[from] / 32768.f;
        }
    }
    // The block was being captured until now: it began its length ago.
    const qint64 end = std::llround(m_clock.seconds() * SoundTimeline::kSampleRate);
    // A 480-frame block read at 1.000 s ends at 48000 and so starts at 47520.
    m_encoder.addSound(SoundTimeline::Microphone, m_converted.data(), frames, end - frames);
}

} // namespace lumaflux::recording
