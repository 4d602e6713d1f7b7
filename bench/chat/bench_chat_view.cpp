// The chat feed's per-frame work with the chat panel of the real window
// (offscreen) showing it: the feed, the list view's insertions and removals,
// the delegates made for the lines in view and their text layout, and the
// scroll to the bottom. Rendering the window is not part of it. The window's
// own frame loop is held still, so only the calls below move the feed.
#include "chat_test_support.h"
#include "open_window.h"
#include "per_call_timing.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Lumaflux_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Lumaflux_UiPlugin)

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

struct ChatBench {
    OpenWindow window;
    ChatBench(int comments, double spanMs)
    {
        window.session->renderer().setPlaceOnly(true); // the window's frames leave the feed alone
        window.session->closeTitleModal();
        window.session->library().applyImport(batchOf(realisticComments(comments, spanMs)));
        QTest::qWait(400);
    }
    ChatFeed& feed() { return *window.session->chat()->feed(); }
};

void BM_ViewRebuildAfterJumpBack(benchmark::State& state)
{
    ChatBench bench(1200, 10000);
    std::vector<double> ms;
    for (auto _ : state) {
        bench.feed().updateRealtimeLog(20000);
        QCoreApplication::processEvents(); // the last frame's clean-up, untimed
        timeCall(state, ms, [&] { bench.feed().updateRealtimeLog(9000); });
    }
    reportPerCall(state, ms, bench.feed().rowCount());
}
BENCHMARK(BM_ViewRebuildAfterJumpBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_ViewSteadyArrivalsAtTheCap(benchmark::State& state)
{
    ChatBench bench(30000, 600000);
    double t = 10000;
    bench.feed().updateRealtimeLog(t);
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        t += 1000.0 / 60;
        if (++frame % 60 == 0)
            QCoreApplication::processEvents(); // a second of the window's events, untimed
        timeCall(state, ms, [&] { bench.feed().updateRealtimeLog(t); });
    }
    reportPerCall(state, ms, bench.feed().rowCount());
}
BENCHMARK(BM_ViewSteadyArrivalsAtTheCap)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    applyPageLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
