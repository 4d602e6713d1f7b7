#pragma once
// The default microphone for one take, through QAudioSource, delivering
// 48 kHz stereo float to the take's encoder. A missing, refused or failing
// microphone is silently left out.
#include "take_clock.h"

#include <QAudioFormat>
#include <QObject>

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

    // Opens the default input. False when there is none or it cannot be opened.
    bool start();
    void stop();

private:
    void readAvailable();

    TakeEncoder& m_encoder;
    const TakeClock& m_clock;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_input = nullptr;
    QAudioFormat m_format;
    std::vector<float> m_converted;
};

} // namespace lumaflux::recording
