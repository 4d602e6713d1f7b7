// One long comment through the real frame step of a 1280 x 720 overlay:
// - BM_FirstDrawOfLongComment/N/S: the first frame that draws a comment of N
//   characters in outline style S (0 "normal", 1 "glow", 2 "double", 3
//   "shadow"), at the moment its middle crosses the picture (the most of it in
//   sight); a new renderer and a text not drawn before each time.
// - BM_LongCommentCrossing/N: every frame at 120 a second while such a comment
//   crosses the picture, in one renderer.
// Counters: median, 95th percentile and slowest frame; the process's peak
// resident memory (run one benchmark per process to read it for that one).
#include "comments/comment_rules.h"
#include "render/overlay_renderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using namespace lumaflux;

namespace {

constexpr double kCommentMs = 10000;

class FlatMedia final : public PlaybackMedia {
public:
    double currentTime() const override { return position; }
    bool paused() const override { return false; }
    bool seeking() const override { return false; }
    bool ended() const override { return false; }
    MediaReadiness readiness() const override { return MediaReadiness::EnoughData; }
    double playbackRate() const override { return 1; }
    double duration() const override { return 3600; }
    QSize naturalSize() const override { return QSize(1280, 720); }
    void drawPicture(QImage& target, const QRect& rect) override
    {
        QPainter p(&target);
        p.fillRect(rect, QColor(40, 80, 120));
    }
    double position = 0;
};

class StepClock final : public MonotonicClock {
public:
    double nowMs() const override { return now; }
    double now = 0;
};

// A wall of comment text as viewers post them: kana, kanji, full- and
// half-width letters, laughter, a few emoji; `shift` makes another text of the
// same kind.
QString wallText(int length, int shift)
{
    static const QString part = QStringLiteral(
        "うおおおおお神回確定！！弾幕職人さんお疲れ様です ここすき💕 ｗｗｗｗ草生える "
        "AVATAR最高 888888 キタ━━━(ﾟ∀ﾟ)━━━!! 👍🏻 初見です 流れ変わったな 🎉 ");
    QString text;
    text.reserve(length + int(part.size()));
    for (int i = shift % int(part.size()); text.size() < length; i = (i + 1) % int(part.size()))
        text += part[i];
    text.truncate(length);
    return text;
}

void oneComment(CommentStore& store, const QString& body)
{
    CommentBatch batch;
    Comment c;
    c.id = CommentValue::text(batch.pool->addText(u"wall"));
    c.body = batch.pool->addText(body);
    c.vposMs = kCommentMs;
    batch.comments.push_back(c);
    store.replaceAll(std::move(batch));
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

struct FrameTimes {
    std::vector<double> ms;
    template <typename Frame>
    void time(benchmark::State& state, Frame&& frame)
    {
        const auto begin = std::chrono::steady_clock::now();
        frame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    void report(benchmark::State& state)
    {
        std::sort(ms.begin(), ms.end());
        if (ms.empty())
            return;
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
        state.counters["max_ms"] = ms.back();
        state.counters["peak_rss_MiB"] = peakResidentMiB();
    }
};

void BM_FirstDrawOfLongComment(benchmark::State& state)
{
    const int length = int(state.range(0));
    ViewerSettings settings;
    settings.outlineStyle = OutlineStyle(state.range(1));
    FrameTimes times;
    static int shift = 0; // a text not drawn before, also in later repetitions
    for (auto _ : state) {
        state.PauseTiming();
        CommentStore store;
        const QString body = wallText(length, shift++);
        oneComment(store, body);
        FlatMedia media;
        StepClock clock;
        OverlayRenderer renderer(store, media, clock, [&] { return settings; });
        renderer.resizeCanvas(QSize(1280, 720));
        media.position = (kCommentMs + getDuration(body) * 1000 / 2) / 1000;
        state.ResumeTiming();
        times.time(state, [&] { renderer.renderFrame(); });
        state.counters["sprite_MiB"] = double(renderer.commentPass().painter().cache().bytes()) / (1 << 20);
    }
    times.report(state);
}

void BM_LongCommentCrossing(benchmark::State& state)
{
    const int length = int(state.range(0));
    CommentStore store;
    const QString body = wallText(length, 0);
    oneComment(store, body);
    FlatMedia media;
    StepClock clock;
    OverlayRenderer renderer(store, media, clock, [] { return ViewerSettings{}; });
    renderer.resizeCanvas(QSize(1280, 720));
    const double durationMs = getDuration(body) * 1000;
    FrameTimes times;
    int frame = 0;
    for (auto _ : state) {
        const double t = kCommentMs + std::fmod(frame * 1000.0 / 120, durationMs);
        clock.now = 100000 + frame * 1000.0 / 120;
        media.position = t / 1000;
        ++frame;
        times.time(state, [&] { renderer.renderFrame(); });
    }
    times.report(state);
    state.counters["sprite_MiB"] = double(renderer.commentPass().painter().cache().bytes()) / (1 << 20);
}

} // namespace

BENCHMARK(BM_FirstDrawOfLongComment)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_FirstDrawOfLongComment)->Args({100000, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LongCommentCrossing)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(240);
BENCHMARK(BM_LongCommentCrossing)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(240);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
