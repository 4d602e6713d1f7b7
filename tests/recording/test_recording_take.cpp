// Takes through the real player: the program recording a playing video with
// its sound and a microphone, the automatic stops, a take without a video, and
// the failures the viewer is told about.
#include "decoded_take.h"
#include "media_fixtures.h"
#include "player/player_session.h"
#include "render/frame_clock.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>

using namespace lumaflux;
using namespace lumaflux::test;

class TestRecordingTake : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void takeOfTheVideoHasPictureSoundAndMicrophoneInSync();
    void takeRunsOnUntilTheLastCommentHasFinished();
    void takeWithoutVideoIsFinishedWhenTheWindowCloses();
    void buttonStartsAndStopsWithItsTwoLooks();
    void failuresAreToldAndLeaveNoFile();
    void fullDiskStopsTheTakeAndLeavesNoFile();

private:
    QStringList m_microphoneModules; // the test's sine microphone, loaded into the sound server
    QString m_oldSource;
};

namespace {

constexpr double kFixtureFps = 50;
constexpr double kMicrophoneHz = 1000;

QString pactl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(5000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

struct Program {
    int exitCode = -1;
    QString error;
};

// Runs the player offscreen with its download folder in home.
Program runPlayer(const QString& home, const QStringList& args, int timeoutMs = 30000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LUMAFLUX_PROGRAM), args);
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardError())};
}

QString writeComments(const QString& path, const QByteArray& comments)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(R"({"data":{"threads":[{"comments":[)" + comments + "]}]}}");
    return path;
}

QString makeVideo(const QString& path, double seconds)
{
    TestVideoOptions options;
    options.width = 640;
    options.height = 360;
    options.fps = kFixtureFps;
    options.seconds = seconds;
    QString error;
    if (!makeTestVideo(path, options, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

// The take's time minus the media time of the picture it shows, over the pictures
// that show a fixture frame: while the video plays this is the moment playback began.
double playbackStartInTake(const DecodedTake& take, int* readable)
{
    std::vector<double> offsets;
    int last = -1;
    for (const DecodedPicture& p : take.pictures) {
        const int index = frameIndexAt(p.image, p.image.rect());
        // A frame is on screen for its whole span: its middle is the fair estimate. A
        // picture that repeats the last one is no playback (paused, or after the end).
        if (index > 0 && index != last)
            offsets.push_back(p.seconds - (index + 0.5) / kFixtureFps);
        last = index;
    }
    *readable = int(offsets.size());
    if (offsets.empty())
        return std::nan("");
    std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
    return offsets[offsets.size() / 2];
}

// Where the fixture's beep starts near a time of the take: the first moment the
// 440 Hz tone reaches half its strength.
double beepOnset(const DecodedTake& take, double around)
{
    const double full = toneStrength(take.sound, 48000, 440, around + 0.1, 0.05);
    for (double t = around - 0.15; t < around + 0.15; t += 0.001)
        if (toneStrength(take.sound, 48000, 440, t, 0.01) > full / 2)
            return t;
    return std::nan("");
}

// Pixels of the comments' colour ("red" is #ff7575) where the comments stand.
int redPixelsInLowerHalf(const QImage& image)
{
    int count = 0;
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 215 && std::abs(qGreen(p) - 0x75) < 35 && std::abs(qBlue(p) - 0x75) < 35;
        }
    return count;
}

QStringList downloads(const QString& home)
{
    return QDir(home + QStringLiteral("/Downloads")).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

void TestRecordingTake::initTestCase()
{
    // The microphone: a sine played into a sink of its own, whose sound is made an input
    // (not a monitor, which Qt does not list) and the default one, so it runs on the sound
    // server's clock like a real input.
    QVERIFY2(!pactl({QStringLiteral("info")}).isEmpty(), "a sound server runs (test.sh starts one)");
    m_oldSource = pactl({QStringLiteral("get-default-source")});
    if (m_oldSource.startsWith(QLatin1String("lumaflux_test_microphone")))
        m_oldSource = QStringLiteral("@DEFAULT_MONITOR@");
    // What an interrupted run may have left.
    for (const QString& line : pactl({"list", "short", "modules"}).split(u'\n'))
        if (line.contains(QLatin1String("lumaflux_test_microphone")))
            pactl({"unload-module", line.section(u'\t', 0, 0)});
    m_microphoneModules << pactl({"load-module", "module-null-sink", "sink_name=lumaflux_test_microphone", "rate=48000"});
    m_microphoneModules << pactl({"load-module", "module-remap-source", "master=lumaflux_test_microphone.monitor",
        "source_name=lumaflux_test_microphone_input"});
    m_microphoneModules << pactl({"load-module", "module-sine", "sink=lumaflux_test_microphone",
        QStringLiteral("frequency=%1").arg(kMicrophoneHz)});
    QVERIFY2(!m_microphoneModules.contains(QString()), "the sine microphone loads");
    pactl({QStringLiteral("set-default-source"), QStringLiteral("lumaflux_test_microphone_input")});
}

void TestRecordingTake::cleanupTestCase()
{
    if (!m_oldSource.isEmpty())
        pactl({QStringLiteral("set-default-source"), m_oldSource});
    for (auto it = m_microphoneModules.crbegin(); it != m_microphoneModules.crend(); ++it)
        if (!it->isEmpty())
            pactl({QStringLiteral("unload-module"), *it});
}

// Recording a paused video: it starts again from 0, plays, and the take stops by
// itself at its end. The file's picture, the media's sound and the microphone line up.
void TestRecordingTake::takeOfTheVideoHasPictureSoundAndMicrophoneInSync()
{
    QTemporaryDir dir;
    const QString video = makeVideo(dir.filePath("clip.mp4"), 5);
    // Comments at the bottom, away from the frame numbers in the upper half; long
    // enough to stay 2 s only, so both are gone before the video's end.
    const QString comments = writeComments(dir.filePath("c.json"),
        R"({"id":"1","no":1,"vposMs":300,"body":"録画テスト🎥 録画テスト🎥 録画テスト🎥 録画テスト🎥 録画","commands":["shita","red"],"userId":"a","postedAt":"2024-05-01T09:30:00.000Z"},
           {"id":"2","no":2,"vposMs":1500,"body":"(*´ω`*)👍🏽 (*´ω`*)👍🏽 (*´ω`*)👍🏽 (*´ω`*)👍🏽","commands":["shita","red"],"userId":"b","postedAt":"2024-05-01T09:30:01.000Z"})");
    const Program run = runPlayer(dir.path(),
        {video, comments, "--window-size", "960x540", "--action", "close-title", "--action", "record", "--quit-after",
            "8000"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.error));
    QCOMPARE(downloads(dir.path()), QStringList{"recorded_comment_video.webm"});

    const DecodedTake take = decodeTake(dir.filePath("Downloads/recorded_comment_video.webm"));
    QVERIFY2(take.error.isEmpty(), qPrintable(take.error));
    QVERIFY(take.format.contains(QLatin1String("webm")));
    QCOMPARE(take.videoCodec, QStringLiteral("vp8"));
    QCOMPARE(take.audioCodec, QStringLiteral("opus"));

    int readable = 0;
    const double start = playbackStartInTake(take, &readable);
    QVERIFY2(readable > 100, qPrintable(QString::number(readable))); // about 30 pictures a second of 5 s
    // The take ran from the click to the media's end, where it stopped by itself.
    const double takeLength = start + 5.0;
    QVERIFY2(std::abs(take.durationSeconds - takeLength) < 0.2,
        qPrintable(QStringLiteral("file %1 s, take %2 s").arg(take.durationSeconds).arg(takeLength)));

    // The beeps of seconds 1 to 4 sound where their pictures are shown (within 40 ms).
    for (int second : {1, 2, 3, 4}) {
        const double expected = start + second;
        const double onset = beepOnset(take, expected);
        QVERIFY2(std::abs(onset - expected) < 0.04,
            qPrintable(QStringLiteral("beep %1: heard at %2 s, shown at %3 s").arg(second).arg(onset).arg(expected)));
    }
    // Between the beeps the media is silent.
    for (double t : {start + 0.6, start + 2.6, start + 4.6})
        QVERIFY2(toneStrength(take.sound, 48000, 440, t, 0.1) < 0.02, qPrintable(QString::number(t)));
    // The microphone sounds from when the sound server's input wakes up (about a second
    // on a quiet machine, later on a busy one) to the end of the take, without a gap.
    QString heard;
    double firstHeard = -1;
    bool gap = false;
    for (double t = start + 0.25; t < start + 4.9; t += 0.25) {
        const double strength = toneStrength(take.sound, 48000, kMicrophoneHz, t, 0.1);
        heard += QStringLiteral(" %1:%2").arg(t - start, 0, 'f', 2).arg(strength, 0, 'f', 2);
        if (strength > 0.3 && firstHeard < 0)
            firstHeard = t - start;
        gap = gap || (firstHeard >= 0 && strength <= 0.3);
    }
    QVERIFY2(firstHeard >= 0 && firstHeard <= 3.0 && !gap, qPrintable(QStringLiteral("microphone at") + heard));
    // The comments are in the picture.
    const auto later = std::find_if(
        take.pictures.begin(), take.pictures.end(), [&](const DecodedPicture& p) { return p.seconds > start + 2.0; });
    QVERIFY(later != take.pictures.end());
    QVERIFY2(redPixelsInLowerHalf(later->image) > 300, qPrintable(QString::number(redPixelsInLowerHalf(later->image))));
}

// A comment that runs past the media's end keeps the take going until it has left.
void TestRecordingTake::takeRunsOnUntilTheLastCommentHasFinished()
{
    QTemporaryDir dir;
    const QString video = makeVideo(dir.filePath("clip.mp4"), 2);
    const QByteArray late
        = R"({"id":"9","no":1,"vposMs":1800,"body":"最後のコメント","commands":[],"userId":"z","postedAt":"2024-05-01T09:30:00.000Z"})";
    const QString comments = writeComments(dir.filePath("c.json"), late);
    CommentLibrary library;
    library.importFile(comments);
    QTRY_COMPARE(library.store().comments().size(), size_t(1));
    const double finish = getMaxFinishTimeMs(library.store().comments(), speedFactorFrom(ViewerSettings{}.commentSpeed))
        / 1000;
    QVERIFY(finish > 2.5);

    const Program run = runPlayer(dir.path(),
        {video, comments, "--window-size", "960x540", "--action", "close-title", "--action", "record", "--quit-after",
            "9000"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.error));
    const DecodedTake take = decodeTake(dir.filePath("Downloads/recorded_comment_video.webm"), 1000);
    int readable = 0;
    const double start = playbackStartInTake(
        decodeTake(dir.filePath("Downloads/recorded_comment_video.webm")), &readable);
    QVERIFY(readable > 30);
    QVERIFY2(std::abs(take.durationSeconds - (start + finish)) < 0.25,
        qPrintable(QStringLiteral("file %1 s, comments finished at %2 s").arg(take.durationSeconds).arg(start + finish)));
}

// No video: the bare surface at its first size; closing the window finishes the file.
void TestRecordingTake::takeWithoutVideoIsFinishedWhenTheWindowCloses()
{
    QTemporaryDir dir;
    const Program run = runPlayer(dir.path(), {"--action", "record", "--quit-after", "1500"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.error));
    const DecodedTake take = decodeTake(dir.filePath("Downloads/recorded_comment_video.webm"));
    QVERIFY2(take.error.isEmpty(), qPrintable(take.error));
    QCOMPARE(QSize(take.width, take.height), QSize(300, 150));
    QVERIFY2(take.durationSeconds > 1.0 && take.durationSeconds < 1.6, qPrintable(QString::number(take.durationSeconds)));
    QCOMPARE(take.audioCodec, QStringLiteral("opus")); // the microphone alone
}

void TestRecordingTake::buttonStartsAndStopsWithItsTwoLooks()
{
    QTemporaryDir dir;
    PlayerSession session;
    Recorder& recorder = *session.recorder();
    recorder.setFolder(dir.path());
    QCOMPARE(recorder.buttonText(), QStringLiteral("🎥 映像+音声+録画"));
    recorder.recButtonClicked();
    recorder.recButtonClicked(); // while the microphone is asked for: ignored
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recorder.buttonText(), QStringLiteral("🎥 映像+音声+録画"));
    QTRY_VERIFY(recorder.isRecording());
    QCOMPARE(recorder.buttonText(), QStringLiteral("⏹ 録画停止・保存"));
    recorder.surfaceRedrawn(session.renderer().surface());
    QSignalSpy saved(&recorder, &Recorder::takeSaved);
    recorder.recButtonClicked();
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recorder.buttonText(), QStringLiteral("🎥 映像+音声+録画"));
    QVERIFY(saved.wait(10000));
    QCOMPARE(session.noticeText(), QStringLiteral("保存しました: %1").arg(dir.filePath("recorded_comment_video.webm")));
    // A second take: a new file of the same name, " (1)".
    recorder.recButtonClicked();
    QTRY_VERIFY(recorder.isRecording());
    recorder.recButtonClicked();
    QVERIFY(saved.wait(10000));
    QCOMPARE(QFileInfo(saved.last().at(0).toString()).fileName(), QStringLiteral("recorded_comment_video (1).webm"));
}

void TestRecordingTake::failuresAreToldAndLeaveNoFile()
{
    QTemporaryDir dir;
    PlayerSession session;
    Recorder& recorder = *session.recorder();
    recorder.setFolder(dir.path());

    // An encoder that cannot start.
    recording::WebmOptions broken;
    broken.videoEncoder = QStringLiteral("no-such-encoder");
    recorder.setEncoding(broken);
    recorder.recButtonClicked();
    QTRY_VERIFY(!recorder.isStarting());
    QVERIFY(!recorder.isRecording());
    QCOMPARE(session.messageText(), QStringLiteral("録画の開始に失敗しました。"));
    session.dismissMessage();

    // A download folder that takes no file.
    recorder.setEncoding({});
    recorder.setFolder(dir.filePath("missing/and/a/file.txt"));
    QFile(dir.filePath("missing")).open(QIODevice::WriteOnly); // a file where a folder should be
    recorder.recButtonClicked();
    QTRY_VERIFY(!recorder.isStarting());
    QVERIFY(!recorder.isRecording());
    QVERIFY2(session.messageText().startsWith(QStringLiteral("recorded_comment_video.webm を保存できませんでした: ")),
        qPrintable(session.messageText()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"missing"});
}

// The disk fills up during a take: the take stops with a message, no file stays,
// and the next take works.
void TestRecordingTake::fullDiskStopsTheTakeAndLeavesNoFile()
{
    QTemporaryDir dir;
    PlayerSession session;
    Recorder& recorder = *session.recorder();
    recorder.setFolder(dir.path());
    recording::WebmOptions generous;
    generous.videoBitrate = 20'000'000; // noise at a high rate: the limit is reached in a second
    recorder.setEncoding(generous);
    QImage noise(640, 360, QImage::Format_ARGB32_Premultiplied);

    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 128 * 1024;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QSignalSpy failed(&recorder, &Recorder::takeFailed);
    recorder.recButtonClicked();
    QTRY_VERIFY(recorder.isRecording());
    for (int i = 0; i < 100 && recorder.isRecording(); ++i) {
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb(std::rand() % 256, std::rand() % 256, std::rand() % 256));
        recorder.surfaceRedrawn(noise);
        QTest::qWait(40);
    }
    QTRY_VERIFY(!recorder.isRecording());
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(session.messageText().startsWith(QStringLiteral("recorded_comment_video.webm を保存できませんでした: ")),
        qPrintable(session.messageText()));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    session.dismissMessage();
    QSignalSpy saved(&recorder, &Recorder::takeSaved);
    recorder.recButtonClicked();
    QTRY_VERIFY(recorder.isRecording());
    recorder.surfaceRedrawn(noise);
    recorder.recButtonClicked();
    QVERIFY(saved.wait(10000));
}

QTEST_MAIN(TestRecordingTake)
#include "test_recording_take.moc"
