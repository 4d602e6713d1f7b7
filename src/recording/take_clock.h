#pragma once
// The take's own real-time clock: milliseconds since the recording began. Read
// from the interface thread (pictures, microphone) and the audio thread (media sound).
#include <QtGlobal>

#include <chrono>

namespace lumaflux::recording {

class TakeClock {
public:
    void restart() { m_start = std::chrono::steady_clock::now(); }
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    qint64 ms() const { return qint64(seconds() * 1000); }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace lumaflux::recording
