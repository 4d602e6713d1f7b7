#pragma once
// The engine's audio thread: decodes the audio packets, resamples to 48 kHz stereo float,
// hands the sound to the device (QAudioSink, push mode) or, without one, paces it by the
// monotonic clock, and feeds the sound tap. With a device it is the master clock.
#include "media/av_util.h"

#include <QAudioDevice>
#include <QObject>
#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;
struct SwrContext;

namespace lumaflux::media {

class MediaEngine;

class AudioOutput : public QObject {
    Q_OBJECT
public:
    AudioOutput(MediaEngine* engine, const QAudioDevice& device);
    ~AudioOutput() override;

    Q_INVOKABLE void init();
    Q_INVOKABLE void playingChanged();
    Q_INVOKABLE void rateChanged();

private:
    void tick();
    void readInput();
    void decodeFrames();
    void appendFrame(const AVFrame* frame);
    void handleFlush(int serial, double target);
    void output();
    void outputDevice();
    void outputPaced();
    void startDevice();
    void stopDevice();
    void consume(size_t frames);
    void retryDeviceLater();
    void followEngine();
    void skipToClock();
    size_t pendingFrames() const { return (m_pcm.size() - m_readPos) / 2; }

    MediaEngine* m_engine;
    QAudioDevice m_device;
    bool m_useDevice = false; // a device is wanted (rate 1, device present, not failed)
    QAudioSink* m_sink = nullptr;
    QIODevice* m_io = nullptr;
    QTimer* m_timer = nullptr;
    bool m_closing = false; // being destroyed: timer and queued calls do nothing

    SwrContext* m_swr = nullptr;
    int m_swrRate = 0, m_swrFormat = -1;
    uint64_t m_swrLayoutHash = 0;
    FramePtr m_frame = makeFrame();
    PacketPtr m_packet = makePacket();

    int m_serial = 0;
    double m_trimTarget = 0;   // drop sound before this after a seek
    bool m_afterFlush = true;  // the next decoded sound is the first after a seek
    double m_nextTime = 0;     // media time of the next sample to append
    std::vector<float> m_pcm;  // interleaved pending sound
    size_t m_readPos = 0;      // in floats
    double m_readTime = 0;     // media time of the sample at m_readPos
    bool m_inputEnded = false; // the decoder has been drained
    bool m_endPosted = false;

    // Device bookkeeping since the last (re)start of the sink.
    int64_t m_writtenFrames = 0;
    double m_writeBaseTime = 0;
    bool m_wroteSince = false;
    double m_lastHeard = -1;
    double m_lastHeardChange = 0;
    bool m_heardSinceStart = false; // the device has played some of what it was given
    bool m_deviceFailed = false;    // the device cannot take our format: never again for this file
    double m_deviceRetryAt = 0;     // monotonic seconds
    double m_deviceRetryDelay = 0.5;
};

} // namespace lumaflux::media
