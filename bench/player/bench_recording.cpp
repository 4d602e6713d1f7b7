// The recording's cost: what the window's thread pays per captured picture (a copy),
// and what the encoder's thread pays (conversion, VP8, muxing) at 720p and 1080p.
#include "recording/webm_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using lumaflux::recording::WebmOptions;
using lumaflux::recording::WebmWriter;

namespace {

// A composed picture: a moving gradient "video" under rows of outlined comment text
// that scroll, so that every picture differs from the last as in playback.
QImage composedPicture(QSize size, int index)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv((index * 3) % 360, 200, 180));
    g.setColorAt(1, QColor::fromHsv((index * 3 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    QFont font;
    font.setPixelSize(size.height() / 14);
    font.setBold(true);
    p.setFont(font);
    for (int row = 0; row < 12; ++row) {
        const int x = size.width() - ((index * (6 + row)) % (size.width() * 2));
        p.setPen(QPen(Qt::black, 3));
        p.drawText(
            x + 2, (row + 1) * size.height() / 13 + 2, QStringLiteral("コメントが流れる %1 (*´ω｀*) www").arg(row));
        p.setPen(Qt::white);
        p.drawText(x, (row + 1) * size.height() / 13, QStringLiteral("コメントが流れる %1 (*´ω｀*) www").arg(row));
    }
    return image;
}

void BM_EncodePicture(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    std::vector<QImage> pictures;
    for (int i = 0; i < 60; ++i)
        pictures.push_back(composedPicture(size, i));
    QTemporaryDir dir;
    WebmWriter writer;
    if (!writer.open(dir.filePath(QStringLiteral("bench.webm")), WebmOptions{size})) {
        state.SkipWithError(qPrintable(writer.error()));
        return;
    }
    std::vector<float> sound(1600 * 2, 0.f); // 1/30 s of sound per picture
    qint64 i = 0;
    for (auto _ : state) {
        writer.writePicture(pictures[size_t(i % 60)], i * 1000 / 30);
        writer.writeSound(sound.data(), 1600);
        ++i;
    }
    writer.finish(i * 1000 / 30);
    state.counters["pictures/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodePicture)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CapturePicture(benchmark::State& state)
{
    const QImage surface = composedPicture(QSize(int(state.range(0)), int(state.range(1))), 0);
    for (auto _ : state) {
        QImage copy = surface.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_CapturePicture)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the pictures
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
