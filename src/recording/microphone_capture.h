#pragma once
// The default microphone for one take, through QAudioSource, delivering
// 48 kHz stereo float to the take's encoder. A missing, refused or failing
// microphone is silently left out.
#include "recording/take_clock.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QTimer>

#include <functional>

#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;

namespace lumaflux::recording {

class TakeEncoder;

class MicrophoneCapture : public QObject {
    Q_OBJECT
public:
    MicrophoneCapture(TakeEncoder& encoder, const TakeClock& clock, QObject* parent = nullptr);
    ~MicrophoneCapture() override;

    // Asks for the default input and opens it; answered(true) once it runs,
    // answered(false) when there is none or it cannot be opened. The answer comes
    // later, from the event loop: the sound server's inputs may still be coming in
    // just after the program started, so a missing one is looked for again for a while.
    // What the input delivers until stop() returns goes to the encoder.
    void request(std::function<void(bool)> answered);
    static constexpr int kWaitForInputMs = 1500;
    static constexpr int kInputLatencyMs = 40; // how often the sound server hands the sound over
    void stop();

private:
    class Receiver;
    bool start(const QAudioDevice& device);
    void lookForInput();
    void received(const char* data, qint64 size);

    TakeEncoder& m_encoder;
    const TakeClock& m_clock;
    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<Receiver> m_receiver;
    QAudioFormat m_format;
    std::vector<float> m_converted;
    std::function<void(bool)> m_answered;
    QTimer m_retry;
    int m_waitedMs = 0;
};

} // namespace lumaflux::recording
