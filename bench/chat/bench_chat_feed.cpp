// The chat feed's own work per frame, as the frame loop calls it: a rebuild
// of a dense file in one frame after a jump back, and a steady arrival of 50
// lines a second with the list at its 500-line cap. Each call is timed on its
// own; the median and the 95th percentile per call are reported as counters.
#include "chat/chat_feed.h"
#include "chat_test_support.h"
#include "per_call_timing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

// 1,200 comments in 10 s; each timed call is the frame after a jump back from
// the end to 9 s: the list is emptied and rebuilt with the newest 500 lines.
void BM_RebuildAfterJumpBack(benchmark::State& state)
{
    CommentStore store;
    store.replaceAll(batchOf(realisticComments(1200, 10000)));
    ChatFeed feed(store, [] { return true; });
    std::vector<double> ms;
    for (auto _ : state) {
        feed.updateRealtimeLog(20000); // untimed: everything is logged
        timeCall(state, ms, [&] { feed.updateRealtimeLog(9000); });
    }
    reportPerCall(state, ms, feed.rowCount());
}
BENCHMARK(BM_RebuildAfterJumpBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// 50 comments a second for 10 minutes, frames at 60 per second, the list
// full (500 lines) from the start: each timed call is one frame.
void BM_SteadyArrivalsAtTheCap(benchmark::State& state)
{
    CommentStore store;
    store.replaceAll(batchOf(realisticComments(30000, 600000)));
    ChatFeed feed(store, [] { return true; });
    double t = 10000;
    feed.updateRealtimeLog(t);
    std::vector<double> ms;
    for (auto _ : state) {
        t += 1000.0 / 60;
        if (t > 600000) {
            state.PauseTiming();
            t = 10000;
            feed.updateRealtimeLog(t);
            state.ResumeTiming();
        }
        timeCall(state, ms, [&] { feed.updateRealtimeLog(t); });
    }
    reportPerCall(state, ms, feed.rowCount());
}
BENCHMARK(BM_SteadyArrivalsAtTheCap)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
