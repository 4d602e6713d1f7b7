#pragma once
// Per-call timing for the chat benchmarks: each call is timed on its own and
// counted as the iteration's time; the median and 95th percentile per call
// are reported as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace lumaflux::test {

template <typename Call>
void timeCall(benchmark::State& state, std::vector<double>& ms, Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(spent / 1000);
    ms.push_back(spent);
}

inline void reportPerCall(benchmark::State& state, std::vector<double>& ms, int lines)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["lines"] = lines;
}

} // namespace lumaflux::test
