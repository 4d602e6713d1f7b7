// Composing one 1280 x 720 overlay frame (video picture plus comments) with
// 50, 300 and 1000 visible scrolling comments of 2 to 20 characters, plain and
// with the heavier effects, the frame in which 200 comments appear at once, and
// the frames of a storm of 100,000 comments at one instant.
// Each benchmark reports the median and the 95th percentile of single frames.
#include "comments/comment_rules.h"
#include "render/overlay_renderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

using namespace lumaflux;

namespace {

// Milliseconds on the media's time line. GradientMedia takes its position in seconds, so the
// benchmarks divide by 1000 before setting it.
constexpr double kStartMs = 20000;
constexpr int kLoopFrames = 240; // the time runs over 2 s and starts again

// Stands in for a playing video. The picture is painted once in the constructor, so a frame pays
// for copying it and not for the gradient. The position stays put until a benchmark sets it.
class GradientMedia final : public PlaybackMedia {
public:
    // A new QImage has undefined pixels. The fill below covers the whole rectangle with opaque
    // colours, so none of them remain.
    GradientMedia() : m_picture(1280, 720, QImage::Format_ARGB32_Premultiplied)
    {
        QPainter p(&m_picture);
        QLinearGradient g(0, 0, 1280, 720);
        g.setColorAt(0, QColor(20, 40, 90));
        g.setColorAt(1, QColor(120, 160, 60));
        p.fillRect(m_picture.rect(), g);
    }
    double currentTime() const override { return position; }
    bool paused() const override { return false; }
    bool seeking() const override { return false; }
    bool ended() const override { return false; }
    MediaReadiness readiness() const override { return MediaReadiness::EnoughData; }
    double playbackRate() const override { return 1; }
    double duration() const override { return 3600; }
    QSize naturalSize() const override { return m_picture.size(); }
    void drawPicture(QImage& target, const QRect& rect) override
    {
        QPainter p(&target);
        // Source mode overwrites the target instead of blending with what the last frame left
        // there. The picture is opaque, so the result looks the same and costs less.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(rect, m_picture);
    }
    // In seconds, unlike StepClock::now.
    double position = 0;

private:
    QImage m_picture;
};

// A clock that moves only when a benchmark sets it. A slow frame therefore does not make the next
// one skip ahead, and each run goes through the same times.
class StepClock final : public MonotonicClock {
public:
    double nowMs() const override { return now; }
    double now = 0;
};

// Characters that stand several times in the pool are picked more often. Each one is a single
// UTF-16 unit, so picking by index cannot cut a surrogate pair in half; an emoji added to the pool
// would break that.
QString randomText(std::mt19937& rng)
{
    static const QString pool = QStringLiteral(
        "wｗ草８8888ああいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ"
        "らりるれろわをんアイウエオカキクケコサシスセソ弾幕神回最高可愛い笑草生えるすごいwww!?ABCDEFGHxyz0123456789");
    std::uniform_int_distribution<int> length(2, 20);
    // Both bounds are inclusive, hence the last index and not the size.
    std::uniform_int_distribution<int> pick(0, int(pool.size()) - 1);
    QString text;
    const int n = length(rng);
    for (int i = 0; i < n; ++i)
        text += pool[pick(rng)];
    return text;
}

// `count` scrolling comments, every one of them visible from kStartMs for 2 s.
void fillVisibleStore(CommentStore& store, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    CommentBatch batch;
    for (int i = 0; i < count; ++i) {
        const QString text = randomText(rng);
        const double durationMs = getDuration(text) * 1000; // 3 s or more
        Comment c;
        c.id = CommentValue::text(batch.pool->addText(QStringLiteral("id%1").arg(i)));
        c.body = batch.pool->addText(text);
        // The start is drawn between 22000 - durationMs and 20000. With a duration of 3000 that is
        // 19000 to 20000, so the comment has begun by 20000 and ends no earlier than 22000. A
        // duration under 2000 would turn the range around and break this.
        c.vposMs = kStartMs + 2000 - durationMs + unit(rng) * (durationMs - 2000);
        batch.comments.push_back(c);
    }
    // The texts were added to the pool of this same batch, so pool and comments move into the
    // store together.
    store.replaceAll(std::move(batch));
}

// Keeps the time of each single frame, because the library's own result is an average in which a
// few slow frames would not show.
struct FrameStats {
    std::vector<double> ms;
    void report(benchmark::State& state) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // Without samples there is no element to index, and the counters are left out.
        if (sorted.empty())
            return;
        // For an even count this is the upper of the two middle values: of 600 frames, index 300.
        state.counters["median_ms"] = sorted[sorted.size() / 2];
        // Of 600 frames this is index 570. Of the 20 frames of a burst benchmark it is index 19,
        // which is simply the slowest one.
        state.counters["p95_ms"] = sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
    }
};

// The shared body of the compose benchmarks: fill a store, play the 2 s loop once unmeasured, then
// measure further frames of the same loop. The comment count comes from the benchmark's argument.
void composeFrames(benchmark::State& state, const char* effect, int opacityPercent = 100)
{
    const int count = int(state.range(0));
    CommentStore store;
    // The fixed seed gives every effect the same comments for a given count, so differences
    // between the benchmarks come from the effect or the opacity.
    fillVisibleStore(store, count, 7);
    GradientMedia media;
    StepClock clock;
    ViewerSettings settings;
    settings.textEffect = textEffectFromName(QString::fromLatin1(effect));
    settings.display.opacityPercent = opacityPercent;
    // The renderer reads the settings through a reference to the local variable. Store, media,
    // clock and settings are declared before it and so outlive it.
    OverlayRenderer renderer(store, media, clock, [&] { return settings; });
    renderer.resizeCanvas(QSize(1280, 720));

    int frame = 0;
    auto step = [&] {
        // Frame 239 is at about 21992 ms and frame 240 is back at 20000, so the time never leaves
        // the 2 s in which all the comments are visible.
        const double t = kStartMs + (frame % kLoopFrames) * (1000.0 / 120);
        // The clock does not loop with the media: at frame 240 it reads 102000 while the position
        // jumps back to 20 s.
        clock.now = 100000 + frame * (1000.0 / 120);
        media.position = t / 1000;
        ++frame;
        renderer.renderFrame();
    };
    // Warm: every look rasterised once, exactly (a live frame would draw
    // from character pieces first and make the exact sprites over later frames).
    renderer.commentPass().painter().setBuildBudgetMs(std::numeric_limits<double>::infinity());
    // One full loop passes through every position that the measured frames use again.
    for (int i = 0; i < kLoopFrames; ++i)
        step();
    // Back to the live budget before measuring; otherwise a measured frame could spend unlimited
    // time on building sprites.
    renderer.commentPass().painter().setBuildBudgetMs(OverlayRenderer::kLiveSpriteBuildBudgetMs);
    // The count also covers the warm-up, so the measured part is the difference from this value.
    const size_t evictionsBefore = renderer.commentPass().painter().cache().evictions();
    FrameStats stats;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        step();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // The benchmarks are registered with UseManualTime, so this value, in seconds, is the time
        // that counts. Storing the sample lies outside it.
        state.SetIterationTime(seconds);
        stats.ms.push_back(seconds * 1000);
    }
    stats.report(state);
    // These counters are read once after the loop and are not averaged over the frames.
    state.counters["visible"] = renderer.commentPass().drawnCount();
    state.counters["blended_px"] = double(renderer.commentPass().painter().compositor().blendedPixels());
    state.counters["hidden"] = renderer.commentPass().painter().compositor().hiddenItems();
    // Sprites dropped from the cache while measuring (each would be made again).
    state.counters["evicted"] = double(renderer.commentPass().painter().cache().evictions() - evictionsBefore);
    state.counters["sprite_MiB"] = double(renderer.commentPass().painter().cache().bytes()) / (1 << 20);
}

void BM_ComposePlain(benchmark::State& state)
{
    composeFrames(state, "none");
}
// The comments at 50 %: drawn on a layer of their own, laid over the picture.
void BM_ComposePlainFaded(benchmark::State& state)
{
    composeFrames(state, "none", 50);
}
void BM_ComposeRainbow(benchmark::State& state)
{
    composeFrames(state, "rainbow");
}
void BM_ComposeWave(benchmark::State& state)
{
    composeFrames(state, "wave");
}
void BM_ComposeNeon(benchmark::State& state)
{
    composeFrames(state, "neon");
}
void BM_ComposeRotate(benchmark::State& state)
{
    composeFrames(state, "rotate");
}

// 200 new comments in one frame: lanes, widths and sprites all made in that frame.
void BM_BurstOf200(benchmark::State& state)
{
    FrameStats stats;
    unsigned seed = 1;
    // Store, media and renderer are new in each iteration, so no frame profits from what an
    // earlier renderer cached. Making them comes before the measured span, and destroying them
    // after it.
    for (auto _ : state) {
        state.PauseTiming();
        CommentStore store;
        {
            // Each iteration gets other texts, but the same ones in every run of the program.
            std::mt19937 rng(seed++);
            CommentBatch batch;
            for (int i = 0; i < 200; ++i) {
                Comment c;
                c.id = CommentValue::text(batch.pool->addText(QStringLiteral("b%1").arg(i)));
                c.body = batch.pool->addText(randomText(rng));
                // All 200 share one start time, and the single frame is rendered at exactly that
                // time.
                c.vposMs = kStartMs;
                batch.comments.push_back(c);
            }
            store.replaceAll(std::move(batch));
        }
        GradientMedia media;
        StepClock clock;
        OverlayRenderer renderer(store, media, clock, [] { return ViewerSettings{}; });
        renderer.resizeCanvas(QSize(1280, 720));
        media.position = kStartMs / 1000;
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        renderer.renderFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        stats.ms.push_back(seconds * 1000);
    }
    stats.report(state);
}

// The same in a player that has been running: the character pieces that
// comments are drawn from in a burst are cached, the comments are new.
void BM_BurstOf200Warm(benchmark::State& state)
{
    FrameStats stats;
    // Unlike in BM_BurstOf200, one renderer serves all the bursts and keeps its caches between
    // them.
    CommentStore store;
    GradientMedia media;
    StepClock clock;
    OverlayRenderer renderer(store, media, clock, [] { return ViewerSettings{}; });
    renderer.resizeCanvas(QSize(1280, 720));
    unsigned seed = 1000;
    auto burst = [&] {
        std::mt19937 rng(seed++);
        CommentBatch batch;
        for (int i = 0; i < 200; ++i) {
            Comment c;
            c.id = CommentValue::text(batch.pool->addText(QStringLiteral("b%1").arg(i)));
            c.body = batch.pool->addText(randomText(rng));
            c.vposMs = kStartMs;
            batch.comments.push_back(c);
        }
        store.replaceAll(std::move(batch));
        // The ids b0 to b199 return in every burst and the time stays at 20 s, so the lanes of the
        // previous burst are cleared for the new comments to be placed afresh.
        renderer.resetLaneState();
        media.position = kStartMs / 1000;
    };
    for (int i = 0; i < 3; ++i) { // run for a while first
        burst();
        renderer.renderFrame();
    }
    for (auto _ : state) {
        state.PauseTiming();
        burst();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        renderer.renderFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        stats.ms.push_back(seconds * 1000);
    }
    stats.report(state);
}

// A storm at one instant: N comments at kStartMs, every body different
// (Japanese, kaomoji, emoji with skin tones, ZWJ sequences, flags, long
// bodies), a tenth of them at the top and a tenth at the bottom. Live frames
// at 120 a second from just before the instant over the next 5 s; arrival_ms
// is the frame in which they come into view.
void BM_InstantStorm(benchmark::State& state)
{
    static const char16_t* const bodies[] = {u"こんにちは！", u"初見です よろしく", u"wwwwwwww", u"(*´ω｀*)",
        u"神回きた👏✨", u"ここ好き❤️", u"👍🏻👍🏽👍🏿", u"🇯🇵がんばれ",
        u"家族👨‍👩‍👧‍👦きた", u"ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!",
        u"長いコメントとても長いコメントとても長いコメントとても長いコメント", u"草"};
    static const char16_t* const commands[] = {
        nullptr, nullptr, nullptr, u"red", u"big", u"small", u"ue", u"shita", nullptr, nullptr};
    const int count = int(state.range(0));
    CommentStore store;
    {
        CommentBatch batch;
        for (int i = 0; i < count; ++i) {
            Comment c;
            c.id = CommentValue::text(batch.pool->addText(QStringLiteral("s%1").arg(i)));
            // The number makes repeated bodies differ: comments 0 and 12 share the first text but
            // end in " 0" and " 12".
            c.body = batch.pool->addText(
                QString::fromUtf16(bodies[size_t(i) % std::size(bodies)]) + QStringLiteral(" %1").arg(i));
            // The list has ten entries, so each word goes to every tenth comment. A null entry
            // leaves the comment without commands.
            if (const char16_t* word = commands[size_t(i) % std::size(commands)]) {
                const CommentValue command = CommentValue::text(batch.pool->addText(QString::fromUtf16(word)));
                c.commands = batch.pool->addValues(std::span(&command, 1));
            }
            c.vposMs = kStartMs;
            batch.comments.push_back(c);
        }
        store.replaceAll(std::move(batch));
    }
    GradientMedia media;
    StepClock clock;
    OverlayRenderer renderer(store, media, clock, [] { return ViewerSettings{}; });
    renderer.resizeCanvas(QSize(1280, 720));
    // Stays -1 until a frame draws something, and is reported as -1 if none does.
    double arrivalMs = -1;
    int mostDrawn = 0;
    int mostMeasuredAfter = 0;
    FrameStats stats;
    // Nothing is warmed up here, and the time runs on without looping. Frames 0 and 1 lie before
    // the instant, frame 2 is exactly at 20000 ms, and frame 599 is at 24975 ms.
    for (int frame = 0; auto _ : state) {
        const double t = kStartMs + (frame - 2) * (1000.0 / 120);
        clock.now = 100000 + frame * (1000.0 / 120);
        media.position = t / 1000;
        ++frame;
        const auto begin = std::chrono::steady_clock::now();
        renderer.renderFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        stats.ms.push_back(seconds * 1000);
        const CommentPass& pass = renderer.commentPass();
        // In the arrival frame arrivalMs is still negative, so that frame's measuring is left out
        // and the maximum starts with the frame after it.
        if (arrivalMs >= 0)
            mostMeasuredAfter = std::max(mostMeasuredAfter, pass.measuredCount());
        else if (pass.drawnCount() > 0)
            arrivalMs = seconds * 1000;
        mostDrawn = std::max(mostDrawn, pass.drawnCount());
    }
    stats.report(state);
    state.counters["arrival_ms"] = arrivalMs;
    state.counters["most_drawn"] = mostDrawn;
    state.counters["most_measured_after"] = mostMeasuredAfter;
    state.counters["sprite_MiB"] = double(renderer.commentPass().painter().cache().bytes()) / (1 << 20);
}

} // namespace

// 600 iterations are two and a half rounds of the 240-frame loop. The fixed number also keeps the
// sample count behind the percentiles the same on every machine.
BENCHMARK(BM_ComposePlain)->Arg(50)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ComposePlainFaded)->Arg(50)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ComposeRainbow)->Arg(50)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ComposeWave)->Arg(50)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ComposeNeon)->Arg(50)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ComposeRotate)->Arg(50)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_BurstOf200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BurstOf200Warm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// The 600 iterations are the storm's 5 s at 120 frames a second; another number changes how much
// of the storm is seen.
BENCHMARK(BM_InstantStorm)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, which is when Qt picks its platform.
    // Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text drawing needs a QGuiApplication, so it exists before any benchmark runs. It takes its
    // own options out of argv before the benchmark library reads the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
