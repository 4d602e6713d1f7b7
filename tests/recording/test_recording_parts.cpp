// The recording's parts on their own: the sound timeline, the WebM writer and
// one take's encoder with its files.
#include "decoded_take.h"
#include "recording/abandoned_parts.h"
#include "recording/sound_timeline.h"
#include "recording/take_encoder.h"
#include "recording/webm_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace lumaflux::recording;
using namespace lumaflux::test;

class TestRecordingParts : public QObject {
    Q_OBJECT
private slots:
    void soundTimelinePlacesAndMixes();
    void microphoneFollowsOnThroughLateDeliveries();
    void writerMakesVp8AndOpusInWebm();
    void laterPicturesOfAnotherSizeAreLetterboxed();
    void picturesFillEverySlotAtTheFileRate();
    void writerReportsEncoderAndDiskFailures();
    void takeEncoderSavesUnderTheDownloadName();
    void takeStartRemovesWhatEndedTakesLeftBehind();
};

namespace {

std::vector<float> constant(int frames, float value)
{
    return std::vector<float>(size_t(frames) * 2, value);
}

std::vector<float> tone(int frames, double frequency, qint64 firstFrame = 0, double amplitude = 0.5)
{
    std::vector<float> out(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        out[size_t(i) * 2] = out[size_t(i) * 2 + 1] = float(
            amplitude * std::sin(2 * std::numbers::pi * frequency * double(firstFrame + i) / 48000));
    return out;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

bool near(QRgb pixel, QColor wanted, int tolerance = 40)
{
    return std::abs(qRed(pixel) - wanted.red()) <= tolerance && std::abs(qGreen(pixel) - wanted.green()) <= tolerance
        && std::abs(qBlue(pixel) - wanted.blue()) <= tolerance;
}

} // namespace

void TestRecordingParts::soundTimelinePlacesAndMixes()
{
    SoundTimeline timeline;
    std::vector<float> out;
    // Media sound: a block, then one that arrives 2 ms "late" by its clock: it follows on.
    auto a = constant(480, 0.25f);
    timeline.place(SoundTimeline::MediaSound, a.data(), 480, 0);
    timeline.place(SoundTimeline::MediaSound, a.data(), 480, 480 + 96);
    // The microphone in the same stretch: mixed in, the sum clamped to full scale.
    auto loud = constant(100, 0.9f);
    timeline.place(SoundTimeline::Microphone, loud.data(), 100, 900);
    timeline.takeUntil(1200, out);
    QCOMPARE(out.size(), size_t(2400));
    QCOMPARE(out[2 * 500], 0.25f); // no gap where the second block followed on
    QCOMPARE(out[2 * 899], 0.25f);
    QCOMPARE(out[2 * 950], 1.0f);  // 0.25 + 0.9, clamped
    QCOMPARE(out[2 * 980], 0.9f);  // the second block ended at 960, not 1056
    QCOMPARE(out[2 * 1100], 0.0f); // nothing there: silence
    QCOMPARE(timeline.outputPosition(), qint64(1200));

    // A block far from where the last ended is placed where it says: silence between.
    out.clear();
    timeline.place(SoundTimeline::MediaSound, a.data(), 480, 960 + SoundTimeline::kFollowOnFrames + 1000);
    timeline.takeUntil(960 + SoundTimeline::kFollowOnFrames + 1480, out);
    QCOMPARE(out.front(), 0.0f);
    QCOMPARE(out.back(), 0.25f);

    // After a restart, even a near block sets the position anew; what lies before the
    // output position has gone out already and is dropped.
    out.clear();
    const qint64 at = timeline.outputPosition();
    timeline.restart(SoundTimeline::MediaSound);
    auto b = constant(200, -0.5f);
    timeline.place(SoundTimeline::MediaSound, b.data(), 200, at - 150);
    timeline.takeUntil(at + 100, out);
    QCOMPARE(out[0], -0.5f);
    QCOMPARE(out[2 * 49], -0.5f);
    QCOMPARE(out[2 * 50], 0.0f);
}

// The microphone's blocks are placed by when they arrived. On a busy machine one comes
// late and the next ones in a burst: the sound goes on without a gap or an overlap. Blocks
// that keep straying for half a second mean its clock moved: then they go where they say.
void TestRecordingParts::microphoneFollowsOnThroughLateDeliveries()
{
    SoundTimeline timeline;
    constexpr int kBlock = 1920; // 40 ms
    const std::vector<float> block = constant(kBlock, 0.5f);
    // Block i covers [i * kBlock, (i + 1) * kBlock); it is placed where its arrival says.
    auto arrive = [&](int i, qint64 lateBy) {
        timeline.place(SoundTimeline::Microphone, block.data(), kBlock, qint64(i) * kBlock + lateBy);
    };
    arrive(0, 0);
    arrive(1, 0);
    arrive(2, 4800);        // 100 ms late
    arrive(3, 4800 - 1920); // the rest of the burst
    arrive(4, 4800 - 3840);
    arrive(5, -500); // early
    arrive(6, 0);
    std::vector<float> out;
    timeline.takeUntil(7 * kBlock, out);
    const auto silent = std::count(out.begin(), out.end(), 0.f);
    QCOMPARE(silent, 0);

    // Straying by 150 ms for more than half a second: set anew, 150 ms of silence before it.
    const int strayingBlocks = int(SoundTimeline::kMicrophoneStrayFrames / kBlock) + 2;
    for (int i = 7; i < 7 + strayingBlocks; ++i)
        arrive(i, 7200);
    out.clear();
    timeline.takeUntil(qint64(7 + strayingBlocks + 4) * kBlock, out);
    const auto gap = std::count(out.begin(), out.end(), 0.f) / 2;
    QVERIFY2(gap >= 7200 - SoundTimeline::kFollowOnFrames && gap <= 7200 + kBlock, qPrintable(QString::number(gap)));
}

void TestRecordingParts::writerMakesVp8AndOpusInWebm()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.webm"));
    WebmWriter writer;
    QVERIFY2(writer.open(path, WebmOptions{QSize(320, 180)}), qPrintable(writer.error()));
    // Two seconds: pictures at 30 a second alternating red and blue each half second,
    // a 440 Hz tone in the second second only.
    qint64 soundAt = 0;
    for (int i = 0; i < 60; ++i) {
        const qint64 ms = i * 1000 / 30;
        QVERIFY(writer.writePicture(filled(QSize(320, 180), (ms / 500) % 2 ? Qt::blue : Qt::red), ms));
        const qint64 until = (i + 1) * 48000 / 30;
        auto block = soundAt >= 48000 ? tone(int(until - soundAt), 440, soundAt) : constant(int(until - soundAt), 0);
        QVERIFY(writer.writeSound(block.data(), int(until - soundAt)));
        soundAt = until;
    }
    QVERIFY2(writer.finish(2000), qPrintable(writer.error()));

    const DecodedTake take = decodeTake(path);
    QVERIFY2(take.error.isEmpty(), qPrintable(take.error));
    QVERIFY(take.format.contains(QLatin1String("webm")));
    QCOMPARE(take.videoCodec, QStringLiteral("vp8"));
    QCOMPARE(take.audioCodec, QStringLiteral("opus"));
    QCOMPARE(QSize(take.width, take.height), QSize(320, 180));
    QVERIFY2(std::abs(take.durationSeconds - 2.0) < 0.05, qPrintable(QString::number(take.durationSeconds)));
    // The pictures keep their times.
    for (const DecodedPicture& p : take.pictures) {
        if (p.seconds > 1.95)
            continue; // the last picture, held to the end
        const QColor wanted = (int(p.seconds * 1000 + 1) / 500) % 2 ? Qt::blue : Qt::red;
        QVERIFY2(near(p.image.pixel(160, 90), wanted), qPrintable(QString::number(p.seconds)));
    }
    // The tone where it was written, and only there.
    QVERIFY(toneStrength(take.sound, 48000, 440, 0.5) < 0.02);
    QVERIFY2(std::abs(toneStrength(take.sound, 48000, 440, 1.5) - 0.5) < 0.05,
        qPrintable(QString::number(toneStrength(take.sound, 48000, 440, 1.5))));
}

void TestRecordingParts::laterPicturesOfAnotherSizeAreLetterboxed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("resized.webm"));
    WebmWriter writer;
    QVERIFY(writer.open(path, WebmOptions{QSize(300, 150), false}));
    // The first picture sets the size (the surface was fitted after the start).
    QVERIFY2(writer.writePicture(filled(QSize(320, 180), Qt::red), 0), qPrintable(writer.error()));
    QVERIFY(writer.writePicture(filled(QSize(181, 181), Qt::white), 100)); // odd sizes too
    QVERIFY(writer.finish(200));
    const DecodedTake take = decodeTake(path);
    QCOMPARE(QSize(take.width, take.height), QSize(320, 180));
    QVERIFY(take.audioCodec.isEmpty());
    const QImage& last = take.pictures.back().image;
    QVERIFY(near(last.pixel(160, 90), Qt::white));
    QVERIFY(near(last.pixel(5, 90), Qt::black));
    QVERIFY(near(last.pixel(314, 90), Qt::black));
    QVERIFY(near(last.pixel(160, 3), Qt::white)); // full height: bars only at the sides
}

// Pictures come at uneven times from the window (a busy frame, a missed one, two in one
// slot); the file has one in every 1/30 s slot from 0, strictly in order.
void TestRecordingParts::picturesFillEverySlotAtTheFileRate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slots.webm"));
    WebmWriter writer;
    QVERIFY(writer.open(path, WebmOptions{QSize(160, 90), false}));
    const struct {
        qint64 ms;
        Qt::GlobalColor colour;
    } given[] = {{40, Qt::red}, {47, Qt::blue}, {80, Qt::green}, {271, Qt::white}};
    for (const auto& g : given)
        QVERIFY2(writer.writePicture(filled(QSize(160, 90), g.colour), g.ms), qPrintable(writer.error()));
    QVERIFY2(writer.finish(400), qPrintable(writer.error()));

    const DecodedTake take = decodeTake(path);
    QVERIFY2(take.error.isEmpty(), qPrintable(take.error));
    // Slots 0-1: the first picture (the second in slot 1 is left out); 2-7: green held
    // over the missed slots; 8-11: white until the end at 400 ms.
    const Qt::GlobalColor wanted[] = {Qt::red, Qt::red, Qt::green, Qt::green, Qt::green, Qt::green, Qt::green,
        Qt::green, Qt::white, Qt::white, Qt::white, Qt::white};
    QCOMPARE(take.pictures.size(), std::size(wanted));
    for (size_t i = 0; i < take.pictures.size(); ++i) {
        const DecodedPicture& p = take.pictures[i];
        QVERIFY2(std::abs(p.seconds - double(i) / 30) < 0.0011, qPrintable(QString::number(p.seconds)));
        QVERIFY2(near(p.image.pixel(80, 45), wanted[i]), qPrintable(QString::number(i)));
    }
}

void TestRecordingParts::writerReportsEncoderAndDiskFailures()
{
    QTemporaryDir dir;
    WebmWriter missing;
    WebmOptions options{QSize(320, 180)};
    options.videoEncoder = QStringLiteral("no-such-encoder");
    QVERIFY(!missing.open(dir.filePath(QStringLiteral("x.webm")), options));
    QVERIFY(missing.error().contains(QLatin1String("no-such-encoder")));

    // A full disk: every write fails. Noise does not compress, so the buffers fill fast.
    WebmWriter full;
    QVERIFY(full.open(QStringLiteral("/dev/full"), WebmOptions{QSize(640, 360)}));
    QImage noise(640, 360, QImage::Format_RGB32);
    bool failed = false;
    for (int i = 0; i < 30 && !failed; ++i) {
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb(std::rand() % 256, std::rand() % 256, std::rand() % 256));
        failed = !full.writePicture(noise, i * 33);
    }
    if (!failed)
        failed = !full.finish(1000);
    QVERIFY(failed);
    QVERIFY2(full.error().contains(QLatin1String("cannot write the file")), qPrintable(full.error()));
}

void TestRecordingParts::takeEncoderSavesUnderTheDownloadName()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("recorded_comment_video.webm");
    // Two takes into one folder: the second gets the " (1)" name; no temporary file stays.
    for (int take = 0; take < 2; ++take) {
        QSemaphore done;
        TakeResult result;
        TakeEncoder encoder;
        QVERIFY2(encoder.start(dir.path(), name, WebmOptions{QSize(160, 90)},
                     [&](const TakeResult& r) {
                         result = r;
                         done.release();
                     }),
            qPrintable(encoder.error()));
        auto sound = tone(4800, 440);
        encoder.addSound(SoundTimeline::MediaSound, sound.data(), 4800, 0);
        encoder.addPicture(filled(QSize(160, 90), Qt::green), 0);
        encoder.finish(100);
        QVERIFY(done.tryAcquire(1, 10000));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(QFileInfo(result.path).fileName(), take == 0 ? name : QStringLiteral("recorded_comment_video (1).webm"));
        QCOMPARE(decodeTake(result.path).audioCodec, QStringLiteral("opus"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A folder that takes no file: the start says so and leaves nothing.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TakeEncoder refused;
    QVERIFY(!refused.start(blocker.fileName(), name, WebmOptions{QSize(160, 90)}, {}));
    QVERIFY(refused.folderUnusable());
    QVERIFY(!refused.error().isEmpty());
}

// A take cut off by a crash leaves its temporary file; the next take removes it, but
// not the one a take of another running player is writing, nor other files.
void TestRecordingParts::takeStartRemovesWhatEndedTakesLeftBehind()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("recorded_comment_video.webm");
    struct Case {
        QString file;
        bool stays;
    };
    // A process that surely ended (QProcess forgets the pid once it has finished).
    qint64 gone = 0;
    {
        QProcess p;
        p.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(p.waitForStarted());
        gone = p.processId();
        p.kill();
        QVERIFY(p.waitForFinished());
    }
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QList<Case> cases{
        {QStringLiteral(".%1.%2-a1b2c3d4.part").arg(name).arg(gone), false}, // its writer has ended
        {QStringLiteral(".%1.%2-d4e5f6a7.part").arg(name, self), true},      // a live writer
        {QStringLiteral(".%1.g7h8i9.part").arg(name), true},                 // no writer named
        {QStringLiteral(".other.webm.%1-0a1b2c3d.part").arg(gone), true},    // another download's
        {QStringLiteral("%1.%2-4e5f6a7b.part").arg(name).arg(gone), true},   // not hidden: not ours
        {QStringLiteral("recorded_comment_video.webm"), true},               // a finished take
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(c.file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(removeAbandonedParts(dir.path(), name), 1);
    for (const Case& c : cases)
        QVERIFY2(QFile::exists(dir.filePath(c.file)) == c.stays, qPrintable(c.file));

    // A take names its own temporary file after this process.
    QFile leftover(dir.filePath(QStringLiteral(".%1.%2-7a8b9c0d.part").arg(name).arg(gone)));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QSemaphore done;
    TakeEncoder encoder;
    QVERIFY(encoder.start(dir.path(), name, WebmOptions{QSize(160, 90)}, [&](const TakeResult&) { done.release(); }));
    QVERIFY(!leftover.exists());
    const QStringList ours
        = QDir(dir.path()).entryList({QStringLiteral(".%1.%2-*.part").arg(name, self)}, QDir::Files | QDir::Hidden);
    QCOMPARE(ours.size(), 2); // the live case above and the running take's
    encoder.addPicture(filled(QSize(160, 90), Qt::green), 0);
    encoder.finish(100);
    QVERIFY(done.tryAcquire(1, 10000));
}

QTEST_GUILESS_MAIN(TestRecordingParts)
#include "test_recording_parts.moc"
