// Media engine figures (see bench/README.md):
//  - decode and convert into a 1226 x 690 picture with one decoding thread, against
//    `ffmpeg -threads 1 -i FILE -f null -` on the same file;
//  - seek latency (request to picture ready) in the player, 1080p, 2 s key-frame spacing;
//  - agreement of the picture shown with the playback (sound) clock during playback.
// The files are made on first use by the fixture writer and kept in $LUMAFLUX_BENCH_DIR
// (default /tmp/lumaflux-bench).
#include "media/media_frame_reader.h"
#include "media/video_player.h"
#include "media_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <sys/resource.h>
#include <time.h>
#include <vector>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

QString benchDir()
{
    const QString dir = qEnvironmentVariable("LUMAFLUX_BENCH_DIR", QStringLiteral("/tmp/lumaflux-bench"));
    QDir().mkpath(dir);
    return dir;
}

QString fixture(const QString& name, const TestVideoOptions& o)
{
    const QString path = benchDir() + "/" + name;
    if (!QFileInfo::exists(path)) {
        QString error;
        if (!makeTestVideo(path, o, &error))
            qFatal("cannot make %s: %s", qPrintable(path), qPrintable(error));
    }
    return path;
}

QString h264_1080p()
{
    TestVideoOptions o;
    o.width = 1920;
    o.height = 1080;
    o.fps = 25;
    o.seconds = 8;
    o.gopSeconds = 2;
    o.audioCodec.clear();
    o.x264Preset = "veryfast";
    o.texture = true;
    o.videoBitrate = 6'000'000;
    return fixture("h264-1080p-gop2.mp4", o);
}

QString vp9_720p()
{
    TestVideoOptions o;
    o.container = "webm";
    o.videoCodec = "libvpx-vp9";
    o.audioCodec.clear();
    o.width = 1280;
    o.height = 720;
    o.fps = 25;
    o.seconds = 8;
    o.gopSeconds = 2;
    o.texture = true;
    o.videoBitrate = 2'500'000;
    return fixture("vp9-720p-8s.webm", o);
}

QString av_360p()
{
    TestVideoOptions o;
    o.width = 640;
    o.height = 360;
    o.fps = 25;
    o.seconds = 6;
    return fixture("av-360p.mp4", o);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size()))) - 1);
    return v[i];
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double childrenCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// One run of the ffmpeg command's bare decoding: seconds by wall clock and of CPU.
std::pair<double, double> ffmpegRun(const QString& path)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = childrenCpuSeconds();
    const int rc = QProcess::execute(
        "ffmpeg", {"-v", "error", "-nostdin", "-threads", "1", "-i", path, "-f", "null", "-"});
    if (rc != 0)
        return {0, 0};
    return {t.nsecsElapsed() / 1e9, childrenCpuSeconds() - cpu0};
}

// Each iteration: our open + decode + convert of the whole file with one decoding thread,
// then the ffmpeg command on the same file right after (so that both see the same machine
// load); the ratios are per pair, their medians reported.
void decodeConvert(benchmark::State& state, const QString& path)
{
    QImage target(1226, 690, QImage::Format_ARGB32_Premultiplied);
    int frames = 0;
    std::vector<double> fps, ratios, cpuRatios, convertMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now(); // opening counts, as the command's start does
        const double cpu0 = threadCpuSeconds();              // one decoding thread: this one
        MediaFrameReader reader;
        if (!reader.open(path, 1)) {
            state.SkipWithError("cannot open");
            return;
        }
        frames = 0;
        double convert = 0;
        do {
            const auto c0 = std::chrono::steady_clock::now();
            reader.drawPicture(target, target.rect());
            convert += std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
            ++frames;
        } while (reader.readNextFrame());
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = threadCpuSeconds() - cpu0;
        state.SetIterationTime(secs);
        const auto [ffWall, ffCpu] = ffmpegRun(path);
        fps.push_back(frames / secs);
        ratios.push_back(ffWall > 0 ? ffWall / secs : 0);
        cpuRatios.push_back(ffCpu > 0 ? ffCpu / cpu : 0);
        convertMs.push_back(convert * 1000 / frames);
    }
    state.counters["frames"] = frames;
    state.counters["fps"] = median(fps);
    state.counters["convert_ms"] = median(convertMs);
    state.counters["ratio"] = median(ratios);
    state.counters["cpu_ratio"] = median(cpuRatios);
}

void BM_DecodeConvert_H264_1080p(benchmark::State& state)
{
    decodeConvert(state, h264_1080p());
}
void BM_DecodeConvert_VP9_720p(benchmark::State& state)
{
    decodeConvert(state, vp9_720p());
}

// Drives the interface thread's event loop until pred holds; false on time-out.
template <class Pred>
bool spinUntil(Pred pred, int ms);

// The frame loop draws the same picture several times (120 Hz drawing, 25 or 30 frames a
// second of video): the first draw of a picture scales it, the next ones reuse it.
void BM_RedrawSamePicture_1080p(benchmark::State& state)
{
    VideoPlayer player;
    player.setSource(h264_1080p());
    if (!spinUntil([&] { return player.readyState() >= 2; }, 10000)) {
        state.SkipWithError("cannot open");
        return;
    }
    QImage target(1226, 690, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        player.drawPicture(target, target.rect());
}

template <class Pred>
bool spinUntil(Pred pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_SeekLatency_H264_1080p(benchmark::State& state)
{
    const QString path = h264_1080p();
    std::vector<double> latencies;
    for (auto _ : state) {
        VideoPlayer player;
        player.setSource(path);
        if (!spinUntil([&] { return player.readyState() >= 2; }, 10000)) {
            state.SkipWithError("cannot open");
            return;
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> pick(0.0, 7.9);
        QImage target(1226, 690, QImage::Format_ARGB32_Premultiplied);
        double total = 0;
        for (int i = 0; i < 40; ++i) {
            const double t = pick(rng);
            const auto start = std::chrono::steady_clock::now();
            player.setCurrentTime(t);
            if (!spinUntil([&] { return !player.seeking() && player.readyState() >= 2; }, 10000)) {
                state.SkipWithError("seek timed out");
                return;
            }
            player.drawPicture(target, target.rect());
            const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            latencies.push_back(secs * 1000);
            total += secs;
        }
        state.SetIterationTime(total);
    }
    state.counters["median_ms"] = median(latencies);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["seeks"] = double(latencies.size());
}

// While playing, how far the picture shown lies from the playback clock (which the audio
// device drives when there is one): 0 when the clock is inside the shown frame's span.
void BM_AVAgreement(benchmark::State& state)
{
    const QString path = av_360p();
    double start0 = 0;
    {
        MediaFrameReader reader;
        if (reader.open(path))
            start0 = reader.currentTime();
    }
    std::vector<double> offsets, drifts;
    bool device = false;
    for (auto _ : state) {
        VideoPlayer player;
        device = player.usesAudioDevice();
        player.setSource(path);
        if (!spinUntil([&] { return player.readyState() >= 2; }, 10000)) {
            state.SkipWithError("cannot open");
            return;
        }
        QImage target(640, 360, QImage::Format_ARGB32_Premultiplied);
        player.play();
        QElapsedTimer wall;
        wall.start();
        while (!player.ended() && wall.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::msleep(8); // about a 120 Hz frame loop
            const double clock = player.currentTime();
            if (!player.drawPicture(target, target.rect()) || clock < 0.3 || player.ended())
                continue;
            const int index = frameIndexAt(target, target.rect());
            if (index < 0)
                continue;
            const double begin = start0 + index / 25.0, end = begin + 1 / 25.0;
            const double off = clock < begin ? begin - clock : clock >= end ? clock - end : 0.0;
            offsets.push_back(off * 1000);
            const double drift = player.audioClockOffset();
            if (!std::isnan(drift))
                drifts.push_back(std::abs(drift) * 1000);
        }
        state.SetIterationTime(wall.elapsed() / 1000.0);
    }
    size_t within = 0;
    for (double o : offsets)
        within += o <= 40.0 ? 1 : 0;
    state.counters["samples"] = double(offsets.size());
    state.counters["median_off_ms"] = median(offsets);
    state.counters["p95_off_ms"] = percentile(offsets, 0.95);
    state.counters["within_1_frame"] = offsets.empty() ? 0 : double(within) / double(offsets.size());
    state.counters["audio_device"] = device ? 1 : 0;
    // How far the device's heard position was from the clock when it last corrected it.
    state.counters["dev_drift_med_ms"] = median(drifts);
    state.counters["dev_drift_p95_ms"] = percentile(drifts, 0.95);
}

} // namespace

BENCHMARK(BM_DecodeConvert_H264_1080p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_DecodeConvert_VP9_720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_RedrawSamePicture_1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeekLatency_H264_1080p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_AVAgreement)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
