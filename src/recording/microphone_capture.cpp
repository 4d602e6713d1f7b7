#include "recording/microphone_capture.h"

#include "recording/take_encoder.h"

#include <QAudioSource>
#include <QMediaDevices>

#include <cmath>
#include <utility>

namespace lumaflux::recording {

// The device the audio source writes into as the sound comes in (the source's
// own reading end, in Qt 6.4 with PulseAudio, signals new data only at its stop).
class MicrophoneCapture::Receiver : public QIODevice {
public:
    explicit Receiver(MicrophoneCapture& owner) : m_owner(owner) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        m_owner.received(data, size);
        return size;
    }

private:
    MicrophoneCapture& m_owner;
};

MicrophoneCapture::MicrophoneCapture(TakeEncoder& encoder, const TakeClock& clock, QObject* parent)
    : QObject(parent), m_encoder(encoder), m_clock(clock)
{
}

MicrophoneCapture::~MicrophoneCapture()
{
    stop();
}

void MicrophoneCapture::request(std::function<void(bool)> answered)
{
    m_answered = std::move(answered);
    m_waitedMs = 0;
    m_retry.setInterval(50);
    connect(&m_retry, &QTimer::timeout, this, &MicrophoneCapture::lookForInput, Qt::UniqueConnection);
    QTimer::singleShot(0, this, &MicrophoneCapture::lookForInput);
}

void MicrophoneCapture::lookForInput()
{
    if (!m_answered)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    // Just after the start the sound server's devices may not be known yet: while Qt knows
    // none at all, look again for a while. A machine whose outputs are known and that has
    // no input is answered at once.
    const bool devicesKnown = !QMediaDevices::audioInputs().isEmpty() || !QMediaDevices::audioOutputs().isEmpty();
    if (device.isNull() && !devicesKnown && m_waitedMs < kWaitForInputMs) {
        m_waitedMs += m_retry.interval();
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    const bool running = !device.isNull() && start(device);
    std::exchange(m_answered, nullptr)(running);
}

bool MicrophoneCapture::start(const QAudioDevice& device)
{
    QAudioFormat wanted;
    wanted.setSampleRate(SoundTimeline::kSampleRate);
    wanted.setChannelCount(2);
    wanted.setSampleFormat(QAudioFormat::Float);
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
    m_receiver = std::make_unique<Receiver>(*this);
    {
        // Qt hands PulseAudio no fragment size for an input, so the server delivers the
        // sound in 2 s bursts and keeps the last one at the stop. libpulse reads this
        // variable when the stream connects, which start() does before it returns.
        const bool pulseLatencySet = qEnvironmentVariableIsSet("PULSE_LATENCY_MSEC");
        if (!pulseLatencySet)
            qputenv("PULSE_LATENCY_MSEC", QByteArray::number(kInputLatencyMs));
        m_source->start(m_receiver.get());
        if (!pulseLatencySet)
            qunsetenv("PULSE_LATENCY_MSEC");
    }
    if (m_source->error() != QAudio::NoError) {
        stop();
        return false;
    }
    return true;
}

void MicrophoneCapture::stop()
{
    m_retry.stop();
    m_answered = nullptr;
    if (!m_source)
        return;
    // The source hands over what it still holds as it stops.
    m_source->stop();
    // Qt's PulseAudio source turns the event loop in its destructor: destroyed from the
    // event loop, it cannot run the window's events in the middle of a take's end. The
    // receiver, closed, goes with it.
    m_receiver->close();
    QAudioSource* source = m_source.release();
    m_receiver.release()->setParent(source);
    source->deleteLater();
}

void MicrophoneCapture::received(const char* data, qint64 size)
{
    const int channels = m_format.channelCount();
    const int frames = m_format.framesForBytes(qsizetype(size));
    if (frames <= 0)
        return;
    m_converted.resize(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const int from = i * channels + std::min(c, channels - 1);
            m_converted[size_t(i) * 2 + c] = m_format.sampleFormat() == QAudioFormat::Float
                ? reinterpret_cast<const float*>(data)[from]
                : reinterpret_cast<const qint16*>(data)[from] / 32768.f;
        }
    }
    // The block was being captured until now: it began its length ago. (The input may
    // start a while after it was opened, so its own sample count alone would misplace it;
    // the timeline keeps blocks that arrive about where the last ended continuous.)
    const qint64 end = std::llround(m_clock.seconds() * SoundTimeline::kSampleRate);
    m_encoder.addSound(SoundTimeline::Microphone, m_converted.data(), frames, end - frames);
}

} // namespace lumaflux::recording
