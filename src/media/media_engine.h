#pragma once
// The playback engine behind VideoPlayer. One engine per opened source; it owns three
// threads: the demuxer (opens the file, reads packets, performs seeks), the video decoder
// (fills the frame queue) and the audio thread (decodes, resamples, outputs and taps the
// sound; it has an event loop because QAudioSink needs one). The interface thread talks
// to it through the methods below; the engine answers through `post`, which must run the
// given function on the interface thread.
#include "media/media_clock.h"
#include "media/media_queues.h"
#include "media/media_source.h"

#include <QAudioDevice>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

namespace lumaflux {
class SoundTap;
}

namespace lumaflux::media {

class AudioOutput;

// The registered sound tap, shared by the player and its engines.
class TapHub {
public:
    void set(SoundTap* tap)
    {
        std::lock_guard lock(m_mutex);
        m_tap = tap;
        m_active.store(tap != nullptr, std::memory_order_release);
    }
    bool active() const { return m_active.load(std::memory_order_acquire); }
    void deliver(const float* pcm, int frames, double mediaTime, double heardTime);
    void discontinuity();

private:
    std::mutex m_mutex;
    SoundTap* m_tap = nullptr;
    std::atomic<bool> m_active{false};
};

// What the engine tells the interface thread (each runs there, through post).
struct EngineEvents {
    std::function<void(const MediaInfo&)> metadata;
    std::function<void(const QString&)> error;
    std::function<void(int serial)> firstFrame; // first picture of a serial is queued
    std::function<void(int serial)> audioReady; // the audio thread took a seek
    std::function<void(int serial, double end)> videoEnded;
    std::function<void(int serial, double end)> audioEnded; // all sound has been played out
};

class MediaEngine {
public:
    using Post = std::function<void(std::function<void()>)>;

    // audioDevice null: no device, the sound is paced by the monotonic clock.
    MediaEngine(Post post, EngineEvents events, std::shared_ptr<TapHub> taps, const QAudioDevice& audioDevice);
    ~MediaEngine(); // stops and joins every thread

    void start(const QString& path);
    void seek(double target, int serial);
    void setPlaying(bool playing);
    void setRate(double rate);

    MediaClock& clock() { return m_clock; }
    FrameQueue& frames() { return m_frames; }

    // --- used by the engine's own threads ---
    const MediaSource& source() const { return m_source; }
    PacketQueue& audioPackets() { return m_audioPackets; }
    TapHub& taps() { return *m_taps; }
    bool playing() const { return m_playing.load(); }
    double rate() const { return m_rate.load(); }
    bool aborted() const { return m_abort.load(); }
    void postEvent(std::function<void()> fn) { m_post(std::move(fn)); }
    const EngineEvents& events() const { return m_events; }
    void wakeDemuxer() { m_demuxCv.notify_all(); }

private:
    void stop();
    void demuxLoop(std::string path);
    void videoLoop();
    bool queuesFull() const;
    static int interruptCallback(void* opaque);

    Post m_post;
    EngineEvents m_events;
    std::shared_ptr<TapHub> m_taps;
    QAudioDevice m_audioDevice;

    MediaSource m_source;
    MediaClock m_clock;
    PacketQueue m_videoPackets;
    PacketQueue m_audioPackets;
    FrameQueue m_frames{4};

    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_playing{false};
    std::atomic<double> m_rate{1.0};

    std::mutex m_demuxMutex;
    std::condition_variable m_demuxCv;
    bool m_seekPending = false;
    double m_seekTarget = 0;
    int m_seekSerial = 0;

    std::thread m_demuxThread;
    std::thread m_videoThread;
    QThread m_audioThread;
    std::atomic<AudioOutput*> m_audio{nullptr}; // lives on m_audioThread, deleted there
};

} // namespace lumaflux::media
