#pragma once
// The media clock: a media time anchored to the monotonic clock. The interface thread
// starts, stops and sets it; when the sound goes to a real audio device, the audio thread
// re-anchors it to the position that is being heard (the device is the master).
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace lumaflux::media {

inline double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class MediaClock {
public:
    double now() const
    {
        std::lock_guard lock(m_mutex);
        return valueAt(monotonicSeconds());
    }
    bool running() const
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }
    int serial() const
    {
        std::lock_guard lock(m_mutex);
        return m_serial;
    }
    double rate() const
    {
        std::lock_guard lock(m_mutex);
        return m_rate;
    }

    // Stops the clock at `media` for a new serial (a seek or a new source).
    void reset(double media, int serial)
    {
        std::lock_guard lock(m_mutex);
        m_media = media;
        m_mono = monotonicSeconds();
        m_running = false;
        m_serial = serial;
        m_lastAudioOffset = std::nan("");
    }
    void start()
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return;
        m_mono = monotonicSeconds();
        m_running = true;
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        const double t = monotonicSeconds();
        m_media = valueAt(t);
        m_mono = t;
        m_running = false;
    }
    void setRate(double rate)
    {
        std::lock_guard lock(m_mutex);
        const double t = monotonicSeconds();
        m_media = valueAt(t);
        m_mono = t;
        m_rate = rate;
    }
    // The audio device's heard position, measured at monotonic time `mono`. Ignored for
    // another serial or a stopped clock. Small differences are pulled in gently so that
    // the time runs smoothly; larger ones (over 40 ms) are taken as they are.
    void syncToAudio(double media, double mono, int serial)
    {
        std::lock_guard lock(m_mutex);
        if (serial != m_serial || !m_running)
            return;
        const double current = valueAt(mono);
        const double diff = media - current;
        const double corrected = std::abs(diff) > 0.040 ? media : current + diff * 0.1;
        m_media = corrected;
        m_mono = mono;
        m_lastAudioOffset = diff;
        ++m_audioSyncs;
    }
    // How many times the device has corrected the clock (diagnostics).
    int64_t audioSyncs() const
    {
        std::lock_guard lock(m_mutex);
        return m_audioSyncs;
    }
    // Heard position minus the clock at the last synchronisation; NaN when there was none.
    double lastAudioOffset() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastAudioOffset;
    }

private:
    double valueAt(double mono) const { return m_running ? m_media + (mono - m_mono) * m_rate : m_media; }

    mutable std::mutex m_mutex;
    double m_media = 0;
    double m_mono = 0;
    double m_rate = 1;
    bool m_running = false;
    int m_serial = 0;
    double m_lastAudioOffset = std::nan("");
    int64_t m_audioSyncs = 0;
};

} // namespace lumaflux::media
