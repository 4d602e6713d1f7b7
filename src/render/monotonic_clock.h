#pragma once
// The interface's high-resolution clock: fractional ms, never going back.
#include <QElapsedTimer>

namespace lumaflux {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual double nowMs() const = 0;
};

class SteadyMonotonicClock final : public MonotonicClock {
public:
    SteadyMonotonicClock() { m_timer.start(); }
    double nowMs() const override { return double(m_timer.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer m_timer;
};

} // namespace lumaflux
