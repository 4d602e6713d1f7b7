#pragma once
// The program's one monotonic time source, in fractional ms: std::chrono's
// steady clock, the same one the media engine's clock is anchored to, so that
// times taken on either side compare.
#include <chrono>

namespace lumaflux {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual double nowMs() const = 0;
};

class SteadyMonotonicClock final : public MonotonicClock {
public:
    double nowMs() const override
    {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace lumaflux
