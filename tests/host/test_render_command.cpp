// The headless render as users start it: the files it writes (read back with
// ffprobe, ffmpeg and the program's own frame reader), its sound, its stop on
// Ctrl+C and its exit statuses.
#include "media_fixtures.h"
#include "media_frame_reader.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace lumaflux;

class TestRenderCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writesEachContainer_data();
    void writesEachContainer();
    void spanRateAndSizeKeepPlaybackLanes();
    void silentVideoGivesSilentMovie();
    void oddSizeAndNtscRate();
    void namesThatLookLikeProtocolsAreFiles();
    void ctrlCLeavesNoBrokenFile();
    void failuresHaveTheirExitStatus_data();
    void failuresHaveTheirExitStatus();

private:
    QTemporaryDir m_dir;
    QString m_video;    // 3 s, 320 x 180 at 25 frames a second, AAC beeps at every whole second
    QString m_comments; // Japanese text and emoji, in view around 1 s
    QString m_none;     // no comments
};

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Offscreen, or as on a machine with no display and no session at all.
enum class Machine { Offscreen, Bare };

Run run(const QString& program, const QStringList& args, Machine machine = Machine::Offscreen,
    const QString& workingFolder = {})
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (machine == Machine::Offscreen) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError()};
}

Run runProgram(const QStringList& args, Machine machine = Machine::Offscreen, const QString& workingFolder = {})
{
    return run(QStringLiteral(LUMAFLUX_PROGRAM), args, machine, workingFolder);
}

struct Probe {
    QString videoCodec, soundCodec, pixelFormat, frameRate;
    QSize size;
    double duration = 0;
    int videoFrames = 0;
};

Probe probe(const QString& path)
{
    const Run r = run(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-show_streams", "-show_format",
                                                     "-of", "json", path});
    Probe p;
    if (r.exitCode != 0)
        return p;
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject s = value.toObject();
        if (s.value("codec_type").toString() == u"video") {
            p.videoCodec = s.value("codec_name").toString();
            p.pixelFormat = s.value("pix_fmt").toString();
            p.frameRate = s.value("r_frame_rate").toString();
            p.size = QSize(s.value("width").toInt(), s.value("height").toInt());
            p.videoFrames = s.value("nb_read_frames").toString().toInt();
        } else if (s.value("codec_type").toString() == u"audio") {
            p.soundCodec = s.value("codec_name").toString();
        }
    }
    p.duration = root.value("format").toObject().value("duration").toString().toDouble();
    return p;
}

// The output's picture at a time, through the program's own decoder.
QImage frameAt(const QString& path, double seconds)
{
    MediaFrameReader reader;
    if (!reader.open(path) || !reader.seek(seconds))
        return {};
    QImage image(reader.naturalSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    reader.drawPicture(image, image.rect());
    return image;
}

// Mean absolute difference per channel (0 to 255) of two pictures, over the whole
// picture or only where `mask` is set.
double meanDifference(const QImage& a, const QImage& b, const QList<bool>& mask = {})
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    qsizetype count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (!mask.isEmpty() && !mask[row * x.width() + col])
                continue;
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col]));
            ++count;
        }
    }
    return count ? sum / (3.0 * double(count)) : 255;
}

// The pixels where two pictures clearly differ (where the comments are drawn).
QList<bool> differingPixels(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    QList<bool> mask;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            mask << (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 150);
        }
    return mask;
}

// The output's frame at `seconds` matches the snapshot there: closely over the whole
// picture and where the comments are (which the bare picture does not have).
void compareWithSnapshot(const QImage& frame, const QString& snapshotPath, const QString& barePath)
{
    const QImage snapshot(snapshotPath), bare(barePath);
    const QList<bool> comments = differingPixels(snapshot, bare);
    QVERIFY(comments.count(true) > 200);
    const double whole = meanDifference(frame, snapshot);
    const double onComments = meanDifference(frame, snapshot, comments);
    const double bareOnComments = meanDifference(frame, bare, comments);
    QVERIFY2(whole < 2.5 && onComments < 25 && bareOnComments > 3 * onComments,
        qPrintable(QStringLiteral("%1 %2 %3").arg(whole).arg(onComments).arg(bareOnComments)));
}

// Times (seconds) where the sound turns on after at least 300 ms of quiet, read
// in 5 ms windows of the whole decoded track.
QList<double> soundOnsets(const QString& path)
{
    const int rate = 8000;
    const Run r = run(QStringLiteral("ffmpeg"),
        {"-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", QString::number(rate), "-f", "s16le", "-"});
    const auto* samples = reinterpret_cast<const qint16*>(r.out.constData());
    const qsizetype count = r.out.size() / 2;
    const int window = rate / 200;
    QList<double> onsets;
    int quietWindows = 60;
    for (qsizetype start = 0; start + window <= count; start += window) {
        double energy = 0;
        for (int i = 0; i < window; ++i)
            energy += double(samples[start + i]) * samples[start + i];
        const bool loud = std::sqrt(energy / window) > 1000;
        if (loud && quietWindows >= 60)
            onsets << double(start) / rate;
        quietWindows = loud ? 0 : quietWindows + 1;
    }
    return onsets;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Temporary files the render might have left beside its output.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

} // namespace

void TestRenderCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_video = m_dir.filePath("clip.mp4");
    test::TestVideoOptions options;
    options.seconds = 3;
    QString error;
    QVERIFY2(test::makeTestVideo(m_video, options, &error), qPrintable(error));
    m_comments = writeFile(m_dir.filePath("comments.json"), R"([
        {"body":"こんにちは世界🎉","vposMs":600},
        {"body":"きたーー👍","vposMs":900,"commands":["shita","red"]},
        {"body":"わこつ","vposMs":1500,"commands":["big"]}
    ])");
    m_none = writeFile(m_dir.filePath("none.json"), "[]");
}

void TestRenderCommand::writesEachContainer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("soundCodec");
    QTest::newRow("webm") << "out.webm" << "vp9" << "opus"; // sound re-encoded
    QTest::newRow("mp4") << "out.mp4" << "h264" << "aac";   // sound copied
    QTest::newRow("mkv") << "out.mkv" << "h264" << "aac";   // Matroska takes AAC as it is
}

void TestRenderCommand::writesEachContainer()
{
    QFETCH(QString, name);
    const QString out = m_dir.filePath(name);
    const Run r = runProgram({"render", m_video, m_comments, "-o", out});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Not a terminal: plain progress lines, the last one complete.
    QVERIFY2(r.err.contains("100% 75/75 frames") && !r.err.contains('\r'), r.err.constData());
    QVERIFY(leftovers(m_dir.path()).isEmpty());

    const Probe p = probe(out);
    QTEST(p.videoCodec, "videoCodec");
    QTEST(p.soundCodec, "soundCodec");
    QCOMPARE(p.pixelFormat, QStringLiteral("yuv420p"));
    QCOMPARE(p.size, QSize(320, 180));
    QCOMPARE(p.frameRate, QStringLiteral("25/1"));
    QCOMPARE(p.videoFrames, 75);
    QVERIFY2(std::abs(p.duration - 3.0) < 0.08, qPrintable(QString::number(p.duration)));

    // A frame is the snapshot's frame at the same time, up to the encoder's loss;
    // the comments make the difference from the bare picture.
    const QString snapshot = m_dir.filePath(name + ".png");
    const QString bare = m_dir.filePath(name + ".bare.png");
    QCOMPARE(runProgram({"snapshot", m_video, m_comments, "--at", "1.2", "-o", snapshot}).exitCode, 0);
    QCOMPARE(runProgram({"snapshot", m_video, m_none, "--at", "1.2", "-o", bare}).exitCode, 0);
    // (Read inside the frame's span: WebM starts the pictures 7 ms late, as the
    // Opus pre-skip moves every track.)
    const QImage frame = frameAt(out, 1.22);
    QCOMPARE(test::frameIndexAt(frame, frame.rect()), 30);
    compareWithSnapshot(frame, snapshot, bare);

    // The beeps start at every whole second, as in the source.
    const QList<double> onsets = soundOnsets(out);
    QCOMPARE(onsets.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(onsets[i] - i) < 0.02, qPrintable(QString::number(onsets[i])));
}

void TestRenderCommand::spanRateAndSizeKeepPlaybackLanes()
{
    // On a machine without a display or a session.
    const QString out = m_dir.filePath("span.mp4");
    const Run r = runProgram({"render", m_video, m_comments, "--from", "0.5", "--to", "2.5", "--fps", "10", "--size",
                                 "160x90", "--outline", "double", "-o", out},
        Machine::Bare);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(!r.err.contains("QStandardPaths") && !r.err.contains("qt."), r.err.constData());
    const Probe p = probe(out);
    QCOMPARE(p.size, QSize(160, 90));
    QCOMPARE(p.frameRate, QStringLiteral("10/1"));
    QCOMPARE(p.videoFrames, 20);
    QVERIFY2(std::abs(p.duration - 2.0) < 0.08, qPrintable(QString::number(p.duration)));
    // The movie starts at the source's 0.5 s: its first picture, its beep half a second in.
    QCOMPARE(test::frameIndexAt(frameAt(out, 0), QRect(0, 0, 160, 90)), 12);
    const QList<double> onsets = soundOnsets(out);
    QVERIFY(!onsets.isEmpty());
    QVERIFY2(std::abs(onsets[0] - 0.5) < 0.02, qPrintable(QString::number(onsets[0])));

    // Comments that came into view before --from stand where playback put them.
    const QString snapshot = m_dir.filePath("span.png");
    const QString bare = m_dir.filePath("span.bare.png");
    for (const auto& [comments, path] : {std::pair{m_comments, snapshot}, std::pair{m_none, bare}})
        QCOMPARE(runProgram({"snapshot", m_video, comments, "--at", "1.2", "--size", "160x90", "--outline", "double",
                     "-o", path})
                     .exitCode,
            0);
    compareWithSnapshot(frameAt(out, 0.72), snapshot, bare);
}

void TestRenderCommand::silentVideoGivesSilentMovie()
{
    const QString silent = m_dir.filePath("silent.webm");
    test::TestVideoOptions options;
    options.container = QStringLiteral("webm");
    options.videoCodec = QStringLiteral("libvpx");
    options.audioCodec.clear();
    options.seconds = 1;
    QString error;
    QVERIFY2(test::makeTestVideo(silent, options, &error), qPrintable(error));
    const QString out = m_dir.filePath("silent.mp4");
    const Run r = runProgram({"render", silent, m_comments, "-o", out});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const Probe p = probe(out);
    QCOMPARE(p.videoCodec, QStringLiteral("h264"));
    QCOMPARE(p.soundCodec, QString());
    QCOMPARE(p.videoFrames, 25);
}

void TestRenderCommand::oddSizeAndNtscRate()
{
    // Odd sides are rounded down to even ones; 29.97 means 30000/1001.
    const QString out = m_dir.filePath("ntsc.mp4");
    const Run r = runProgram({"render", m_video, m_comments, "--to", "1", "--fps", "29.97", "--size", "161x91", "-o", out});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const Probe p = probe(out);
    QCOMPARE(p.size, QSize(160, 90));
    QCOMPARE(p.frameRate, QStringLiteral("30000/1001"));
    QCOMPARE(p.videoFrames, 30);
}

void TestRenderCommand::namesThatLookLikeProtocolsAreFiles()
{
    // A file in the working folder whose name FFmpeg alone would read as a
    // protocol ("clip:") is opened as the file it is, by snapshot and render.
    QVERIFY(QFile::copy(m_video, m_dir.filePath("clip:1.mp4")));
    const Run snapshot = runProgram(
        {"snapshot", "clip:1.mp4", m_comments, "--at", "1", "-o", "clip-snapshot.png"}, Machine::Offscreen, m_dir.path());
    QVERIFY2(snapshot.exitCode == 0, snapshot.err.constData());
    QVERIFY(!QImage(m_dir.filePath("clip-snapshot.png")).isNull());
    const Run render = runProgram(
        {"render", "clip:1.mp4", m_none, "--to", "1", "-o", "clip-render.mp4"}, Machine::Offscreen, m_dir.path());
    QVERIFY2(render.exitCode == 0, render.err.constData());
    QCOMPARE(probe(m_dir.filePath("clip-render.mp4")).videoFrames, 25);
}

void TestRenderCommand::ctrlCLeavesNoBrokenFile()
{
    const QString longVideo = m_dir.filePath("long.mp4");
    test::TestVideoOptions options;
    options.seconds = 30;
    options.width = 640;
    options.height = 360;
    QString error;
    QVERIFY2(test::makeTestVideo(longVideo, options, &error), qPrintable(error));

    for (const char* name : {"stopped.mp4", "stopped.webm"}) {
        const QString out = m_dir.filePath(name);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // Drawn at a large size, so that on a fast machine the job is still far
        // from its end when the signal comes.
        process.start(
            QStringLiteral(LUMAFLUX_PROGRAM), {"render", longVideo, m_comments, "--size", "1920x1080", "-o", out});
        QVERIFY(process.waitForStarted());
        QTest::qWait(1500);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(leftovers(m_dir.path()).isEmpty());
        // A complete shorter file (or none): it decodes to its end without an error.
        if (QFile::exists(out)) {
            const Probe p = probe(out);
            QVERIFY2(p.videoFrames > 0 && p.duration > 0 && p.duration < 30, name);
            const Run decode = run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", out, "-f", "null", "-"});
            QCOMPARE(decode.exitCode, 0);
            QVERIFY2(decode.err.isEmpty(), decode.err.constData());
            QVERIFY2(std::abs(p.videoFrames / 25.0 - p.duration) < 0.2, name);
        }
    }
}

void TestRenderCommand::failuresHaveTheirExitStatus_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("comments");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing video") << "missing.mp4" << "none.json" << "e.mp4" << 1 << "cannot open";
    QTest::newRow("not a video") << "none.json" << "none.json" << "e.mp4" << 1 << "cannot open";
    QTest::newRow("refused comments") << "clip.mp4" << "bad.json" << "e.mp4" << 2 << "JSONファイルの解析に失敗しました";
    QTest::newRow("missing folder") << "clip.mp4" << "none.json" << "no/such/folder/e.mp4" << 3 << "cannot write";
    QTest::newRow("disk full") << "clip.mp4" << "none.json" << "full.mkv" << 4 << "cannot write";
    QTest::newRow("encoder out of memory") << "clip.mp4" << "none.json" << "huge.mp4" << 5 << "video encod";
    QTest::newRow("unknown ending") << "clip.mp4" << "none.json" << "e.avi" << 64 << ".webm, .mp4 or .mkv";
}

void TestRenderCommand::failuresHaveTheirExitStatus()
{
    QFETCH(QString, video);
    QFETCH(QString, comments);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    writeFile(m_dir.filePath("bad.json"), "{\"data\": [1, 2");
    const QString output = m_dir.filePath(out);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    if (out == u"full.mkv") {
        // A disk that fills up: files may not grow past 8 KiB.
        process.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8 * 1024, 8 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    QStringList args{"render", m_dir.filePath(video), m_dir.filePath(comments), "-o", output, "--crf", "0"};
    if (out == u"huge.mp4") {
        // 1 GiB of address space starts the program and renders this clip at
        // its own size, but not the encoder's buffers for 8192 x 8192 pictures.
        process.setChildProcessModifier([] {
            const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        args << "--size" << "8192x8192";
    }
    process.start(QStringLiteral(LUMAFLUX_PROGRAM), args);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(process.exitCode() == exitCode, qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(!QFile::exists(output));
    QVERIFY(leftovers(m_dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestRenderCommand)
#include "test_render_command.moc"
