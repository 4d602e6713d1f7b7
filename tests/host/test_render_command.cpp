// The headless render as users start it: the files it writes (read back with
// ffprobe, ffmpeg and the program's own frame reader), its sound, its stop on
// Ctrl+C and its exit statuses.
#include "media/media_frame_reader.h"
#include "media_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void picturesLineUpWithTheSound_data();
    void picturesLineUpWithTheSound();
    void snapshotWritesTheFormatItsNameSays();
    void messagesComeBeforeFfmpegsAndNameTheCause_data();
    void messagesComeBeforeFfmpegsAndNameTheCause();
    void ctrlCLeavesNoBrokenFile();
    void secondSignalLeavesNoTemporaryFile_data();
    void secondSignalLeavesNoTemporaryFile();
    void ctrlCStopsTheReplayBeforeTheFirstFrame();
    void failuresHaveTheirExitStatus_data();
    void failuresHaveTheirExitStatus();
    void outputThatIsAnInputIsRefused_data();
    void outputThatIsAnInputIsRefused();
    void displayPlatformIsIgnored_data();
    void displayPlatformIsIgnored();
    void snapshotFarPastTheEnd_data();
    void snapshotFarPastTheEnd();
    void replacedOutputKeepsItsPermissions_data();
    void replacedOutputKeepsItsPermissions();

private:
    QString longClip();

    QTemporaryDir m_dir;
    QString m_video;    // 3 s, 320 x 180 at 25 frames a second, AAC beeps at every whole second
    QString m_comments; // Japanese text and emoji, in view around 1 s
    QString m_none;     // no comments
    QString m_longClip; // 30 s, 640 x 360 (made by the first test that needs it)
};

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Offscreen, or as on a machine with no display and no session at all.
enum class Machine { Offscreen, Bare };

QProcessEnvironment environmentFor(Machine machine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (machine == Machine::Offscreen) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
    }
    return env;
}

Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
    const QString& workingFolder = {}, const std::function<void()>& childSetup = {})
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(env);
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(program, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError()};
}

Run run(const QString& program, const QStringList& args, Machine machine = Machine::Offscreen,
    const QString& workingFolder = {})
{
    return run(program, args, environmentFor(machine), workingFolder);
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
    const Run r = run(QStringLiteral("ffprobe"),
        {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", path});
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

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the program with words given as bytes (QProcess would turn a name that
// is not valid UTF-8 into another one) in `folder`.
Run runWithBytes(const QList<QByteArray>& args, const QByteArray& folder)
{
    QTemporaryDir outputs;
    const QByteArray out = QFile::encodeName(outputs.filePath("out")), err = QFile::encodeName(outputs.filePath("err"));
    const QByteArray program(LUMAFLUX_PROGRAM);
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& arg : args)
        argv.push_back(const_cast<char*>(arg.constData()));
    argv.push_back(nullptr);
    QList<QByteArray> environment;
    for (const QString& entry : environmentFor(Machine::Offscreen).toStringList())
        environment << entry.toUtf8();
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) { // only what is safe between fork and exec
        const int outFd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 || ::chdir(folder.constData()) != 0)
            ::_exit(98);
        ::execve(program.constData(), argv.data(), envp.data());
        ::_exit(99);
    }
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > 60000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return {-1, readFile(QFile::decodeName(out)), readFile(QFile::decodeName(err))};
        }
        QThread::msleep(20);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(QFile::decodeName(out)),
        readFile(QFile::decodeName(err))};
}

// The names in a folder as the file system has them.
QSet<QByteArray> namesIn(const QByteArray& folder)
{
    QSet<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    return names;
}

bool copyTo(const QString& from, const QByteArray& to)
{
    const QByteArray bytes = readFile(from);
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

QByteArray readBytes(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY);
    char buffer[65536];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// Removes a folder whose names QTemporaryDir cannot spell.
void removeByBytes(const QByteArray& folder)
{
    for (const QByteArray& name : namesIn(folder)) {
        const QByteArray path = folder + '/' + name;
        if (::unlink(path.constData()) != 0)
            removeByBytes(path);
    }
    ::rmdir(folder.constData());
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
    QTest::newRow("webm") << "out.webm"
                          << "vp9"
                          << "opus"; // sound re-encoded
    QTest::newRow("mp4") << "out.mp4"
                         << "h264"
                         << "aac"; // sound copied
    QTest::newRow("mkv") << "out.mkv"
                         << "h264"
                         << "aac"; // Matroska takes AAC as it is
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
    const Run r = runProgram(
        {"render", m_video, m_comments, "--to", "1", "--fps", "29.97", "--size", "161x91", "-o", out});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const Probe p = probe(out);
    QCOMPARE(p.size, QSize(160, 90));
    QCOMPARE(p.frameRate, QStringLiteral("30000/1001"));
    QCOMPARE(p.videoFrames, 30);

    // Anamorphic NTSC (720 x 480 shown as 853.3 x 480) is 852 x 480, its sides rounded once.
    const QString anamorphic = m_dir.filePath("ntsc-dvd.mp4");
    test::TestVideoOptions options;
    options.width = 720;
    options.height = 480;
    options.sarNum = 32;
    options.sarDen = 27;
    options.seconds = 0.4;
    options.audioCodec.clear();
    QVERIFY(test::makeTestVideo(anamorphic, options));
    const QString wide = m_dir.filePath("ntsc-wide.mp4");
    const Run widened = runProgram({"render", anamorphic, m_none, "-o", wide});
    QVERIFY2(widened.exitCode == 0, widened.err.constData());
    QCOMPARE(probe(wide).size, QSize(852, 480));
}

void TestRenderCommand::namesThatLookLikeProtocolsAreFiles()
{
    // A file in the working folder whose name FFmpeg alone would read as a
    // protocol ("clip:") is opened as the file it is, by snapshot and render.
    QVERIFY(QFile::copy(m_video, m_dir.filePath("clip:1.mp4")));
    const Run snapshot = runProgram({"snapshot", "clip:1.mp4", m_comments, "--at", "1", "-o", "clip-snapshot.png"},
        Machine::Offscreen, m_dir.path());
    QVERIFY2(snapshot.exitCode == 0, snapshot.err.constData());
    QVERIFY(!QImage(m_dir.filePath("clip-snapshot.png")).isNull());
    const Run render = runProgram(
        {"render", "clip:1.mp4", m_none, "--to", "1", "-o", "clip-render.mp4"}, Machine::Offscreen, m_dir.path());
    QVERIFY2(render.exitCode == 0, render.err.constData());
    QCOMPARE(probe(m_dir.filePath("clip-render.mp4")).videoFrames, 25);
}

void TestRenderCommand::namesThatAreNotUtf8_data()
{
    // Names in Shift_JIS, as old archives have them: テスト.mp4, コメント.json, 出力.*
    const QByteArray video("\x83\x65\x83\x58\x83\x67.mp4"), comments("\x83\x52\x83\x81\x83\x93\x83\x67.json");
    const QByteArray out("\x8f\x6f\x97\xcd");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("video"); // empty: export
    QTest::addColumn<QByteArray>("comments");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<bool>("inShiftJisFolder"); // run in a folder with such a name, the names relative
    QTest::newRow("export, comment file")
        << QByteArray("export") << QByteArray() << comments << QByteArray("o.json") << false;
    QTest::newRow("export, JSON output") << QByteArray("export") << QByteArray() << QByteArray("c.json")
                                         << out + ".json" << false;
    QTest::newRow("export, CSV output") << QByteArray("export") << QByteArray() << QByteArray("c.json") << out + ".csv"
                                        << false;
    QTest::newRow("snapshot, video") << QByteArray("snapshot") << video << QByteArray("c.json") << QByteArray("o.png")
                                     << false;
    QTest::newRow("snapshot, comment file")
        << QByteArray("snapshot") << QByteArray("v.mp4") << comments << QByteArray("o.png") << false;
    QTest::newRow("snapshot, output") << QByteArray("snapshot") << QByteArray("v.mp4") << QByteArray("c.json")
                                      << out + ".png" << false;
    QTest::newRow("render, video and its sound")
        << QByteArray("render") << video << QByteArray("c.json") << QByteArray("o.mp4") << false;
    QTest::newRow("render, comment file")
        << QByteArray("render") << QByteArray("v.mp4") << comments << QByteArray("o.mp4") << false;
    QTest::newRow("render, output") << QByteArray("render") << QByteArray("v.mp4") << QByteArray("c.json")
                                    << out + ".mkv" << false;
    QTest::newRow("render, all three") << QByteArray("render") << video << comments << out + ".webm" << false;
    QTest::newRow("render in a Shift_JIS folder")
        << QByteArray("render") << QByteArray("v.mp4") << QByteArray("c.json") << QByteArray("o.mp4") << true;
    QTest::newRow("export in a Shift_JIS folder")
        << QByteArray("export") << QByteArray() << QByteArray("c.json") << QByteArray("o.csv") << true;
}

// Names that are not valid UTF-8 reach the file system byte for byte: the
// inputs are read, the output is written under its own name, nothing else is
// created, and a message names a file with its own bytes.
void TestRenderCommand::namesThatAreNotUtf8()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, video);
    QFETCH(QByteArray, comments);
    QFETCH(QByteArray, out);
    QFETCH(bool, inShiftJisFolder);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path())
        + (inShiftJisFolder ? "/\x83\x74\x83\x48\x83\x8b\x83\x5f" : "");
    QVERIFY(!inShiftJisFolder || ::mkdir(folder.constData(), 0755) == 0);
    const auto cleanUp = qScopeGuard([&] { removeByBytes(folder); });
    if (!video.isEmpty())
        QVERIFY(copyTo(m_video, folder + '/' + video));
    QVERIFY(copyTo(m_comments, folder + '/' + comments));

    QList<QByteArray> args{command};
    if (command == "export")
        args << comments << out;
    else if (command == "snapshot")
        args << video << comments << "--at"
             << "1"
             << "-o" << out;
    else
        args << video << comments << "--to"
             << "1"
             << "-o" << out;
    const Run r = runWithBytes(args, folder);
    QVERIFY2(r.exitCode == 0, r.err.constData());

    QSet<QByteArray> expected{comments, out};
    if (!video.isEmpty())
        expected << video;
    QCOMPARE(namesIn(folder), expected);
    const QByteArray written = readBytes(folder + '/' + out);
    if (out.endsWith(".json"))
        QVERIFY(written.startsWith("{"));
    else if (out.endsWith(".csv"))
        QVERIFY(written.startsWith("\xEF\xBB\xBF"));
    else if (out.endsWith(".png"))
        QVERIFY(!QImage::fromData(written, "PNG").isNull());
    if (command == "render") { // the pictures and the video's sound
        const QString copy = m_dir.filePath("utf8." + QString::fromLatin1(out.mid(out.lastIndexOf('.') + 1)));
        writeFile(copy, written);
        const Probe p = probe(copy);
        QCOMPARE(p.videoFrames, 25);
        QVERIFY(!p.soundCodec.isEmpty());
    }

    // A missing comment file is named with its own bytes.
    const QByteArray missing("\x83\x7e\x83\x58.json");
    QList<QByteArray> missingArgs{command};
    if (command == "export")
        missingArgs << missing << "x.json";
    else if (command == "snapshot")
        missingArgs << "v.mp4" << missing << "--at"
                    << "1"
                    << "-o"
                    << "x.png";
    else
        missingArgs << "v.mp4" << missing << "-o"
                    << "x.mp4";
    const Run failed = runWithBytes(missingArgs, folder);
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.err.startsWith("cannot read " + missing + ": "), failed.err.constData());
}

void TestRenderCommand::picturesLineUpWithTheSound_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("firstPicture"); // the source picture the movie starts with
    // Matroska and WebM files start their pictures after the Opus delay.
    QTest::newRow("WebM source, MP4 movie") << "webm"
                                            << "libvpx"
                                            << "late.mp4"
                                            << "0" << 0;
    QTest::newRow("Matroska source, WebM movie") << "matroska"
                                                 << "libx264"
                                                 << "late.webm"
                                                 << "0" << 0;
    // At 0.5 s the picture shown started a few ms before: it stays the first.
    QTest::newRow("WebM source from 0.5 s") << "webm"
                                            << "libvpx"
                                            << "late-from.mp4"
                                            << "0.5" << 12;
    // At 0.52 s the picture shown started over half a frame before, the next
    // one starts a few ms after: the next one is the first.
    QTest::newRow("WebM source from 0.52 s") << "webm"
                                             << "libvpx"
                                             << "late-from-later.mp4"
                                             << "0.52" << 13;
}

// A source whose pictures start a few milliseconds after its sound: frame k of
// the movie shows the source's picture of that moment, not the one before it.
void TestRenderCommand::picturesLineUpWithTheSound()
{
    QFETCH(QString, container);
    QFETCH(QString, videoCodec);
    QFETCH(QString, out);
    QFETCH(QString, from);
    QFETCH(int, firstPicture);
    const QString source = m_dir.filePath("late-pictures." + container);
    test::TestVideoOptions options;
    options.container = container;
    options.videoCodec = videoCodec;
    options.audioCodec = QStringLiteral("libopus");
    QString error;
    QVERIFY2(test::makeTestVideo(source, options, &error), qPrintable(error));
    const Run firstTime = run(QStringLiteral("ffprobe"),
        {"-v", "error", "-select_streams", "v", "-show_entries", "stream=start_time", "-of", "csv=p=0", source});
    const double lateBy = firstTime.out.trimmed().toDouble();
    QVERIFY2(lateBy > 0.001 && lateBy < 0.02, firstTime.out.constData()); // the fixture is what this test is about

    const QString movie = m_dir.filePath(out);
    const Run r = runProgram({"render", source, m_none, "--from", from, "-o", movie});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Read inside each frame's span (a WebM movie starts its pictures 7 ms late itself).
    for (const int k : {0, 1, 12, 24, 30})
        QCOMPARE(test::frameIndexAt(frameAt(movie, k / 25.0 + 0.015), QRect(0, 0, 320, 180)), firstPicture + k);
}

void TestRenderCommand::snapshotWritesTheFormatItsNameSays()
{
    for (const char* name : {"frame.jpg", "frame.JPEG", "frame.png"}) {
        const QString out = m_dir.filePath(name);
        const Run r = runProgram({"snapshot", m_video, m_comments, "--at", "1.2", "-o", out});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray bytes = readFile(out);
        const bool jpeg = !QByteArray(name).endsWith(".png");
        QVERIFY2(bytes.startsWith(jpeg ? QByteArray("\xFF\xD8\xFF") : QByteArray("\x89PNG")), name);
        const QImage picture = QImage::fromData(bytes, jpeg ? "JPEG" : "PNG");
        QCOMPARE(picture.size(), QSize(320, 180));
        QCOMPARE(test::frameIndexAt(picture, picture.rect()), 30);
    }
    // Another ending is refused, and nothing is written.
    const QString webp = m_dir.filePath("frame.webp");
    const Run refused = runProgram({"snapshot", m_video, m_comments, "--at", "1", "-o", webp});
    QCOMPARE(refused.exitCode, 64);
    QVERIFY2(refused.err.startsWith("the output name must end in .png, .jpg or .jpeg\n"), refused.err.constData());
    QVERIFY(!QFile::exists(webp));
}

void TestRenderCommand::messagesComeBeforeFfmpegsAndNameTheCause_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the first line
    QTest::addColumn<QString>("after");   // a line that follows it; empty: none
    QTest::newRow("render, a cut MP4") << QStringList{"render", "cut.mp4", "none.json", "-o", "e.mp4"} << 1
                                       << "cannot open %1/cut.mp4: cannot open media: Invalid data found when "
                                          "processing input"
                                       << "  mov,mp4,m4a,3gp,3g2,mj2: moov atom not found";
    QTest::newRow("snapshot, a cut MP4") << QStringList{"snapshot", "cut.mp4", "none.json", "--at", "1", "-o", "e.png"}
                                         << 1
                                         << "cannot open %1/cut.mp4: cannot open media: Invalid data found when "
                                            "processing input"
                                         << "  mov,mp4,m4a,3gp,3g2,mj2: moov atom not found";
    QTest::newRow("render, sound only") << QStringList{"render", "sound.m4a", "none.json", "-o", "e.mp4"} << 1
                                        << "cannot open %1/sound.m4a: no video stream (the file holds only sound)"
                                        << "";
    QTest::newRow("render, unknown effect")
        << QStringList{"render", "clip.mp4", "none.json", "--effect", "sparkle", "-o", "e.mp4"} << 64
        << "unknown --effect sparkle (the effects: none, rainbow, typewriter, bounce, rotate, shake, pulse, wave, "
           "blink, glitch, neon, zoomin, fadein, allaround, allaround360)"
        << "render VIDEO COMMENTS -o OUT.webm|OUT.mp4|OUT.mkv [--size WxH] [--fps N] [--from S] [--to S]";
    QTest::newRow("export, wrong ending")
        << QStringList{"export", "none.json", "e.txt"} << 64 << "the output name must end in .json, .csv or .ass"
        << "usage: lumaflux-radur export COMMENTS OUT.json|OUT.csv";
}

// The program's own message comes first, then what FFmpeg said about it; a
// usage error gives the usage of its own form, not the whole help.
void TestRenderCommand::messagesComeBeforeFfmpegsAndNameTheCause()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, after);
    const QByteArray clip = readFile(m_video);
    writeFile(m_dir.filePath("cut.mp4"), clip.left(5000)); // the index is at the end: cut off
    if (!QFile::exists(m_dir.filePath("sound.m4a"))) {
        test::TestVideoOptions options;
        options.container = QStringLiteral("ipod");
        options.videoCodec.clear();
        QVERIFY(test::makeTestVideo(m_dir.filePath("sound.m4a"), options));
    }
    for (QString& arg : args) // the files, by their full paths
        if (arg.contains(u'.') && !arg.startsWith(u"e."))
            arg = m_dir.filePath(arg);
    const Run r = runProgram(args);
    QCOMPARE(r.exitCode, exitCode);
    const QStringList lines = QString::fromUtf8(r.err).split(u'\n');
    QCOMPARE(lines.first(), message.contains(u"%1") ? message.arg(m_dir.path()) : message);
    if (!after.isEmpty())
        QCOMPARE(lines.value(1), after);
    QVERIFY2(lines.size() <= 5, r.err.constData()); // no whole help
}

QString TestRenderCommand::longClip()
{
    if (m_longClip.isEmpty()) {
        const QString path = m_dir.filePath("long.mp4");
        test::TestVideoOptions options;
        options.seconds = 30;
        options.width = 640;
        options.height = 360;
        if (test::makeTestVideo(path, options))
            m_longClip = path;
    }
    return m_longClip;
}

void TestRenderCommand::ctrlCLeavesNoBrokenFile()
{
    const QString longVideo = longClip();
    QVERIFY(!longVideo.isEmpty());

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
        QVERIFY(process.readAllStandardError().contains("stopping…\n"));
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

void TestRenderCommand::secondSignalLeavesNoTemporaryFile_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("Ctrl+C twice") << int(SIGINT) << int(SIGINT);
    QTest::newRow("Ctrl+C, then SIGTERM") << int(SIGINT) << int(SIGTERM);
    QTest::newRow("SIGTERM twice") << int(SIGTERM) << int(SIGTERM);
}

// The second signal comes while the render finishes the shorter file (the
// encoders flush their frames at 1080p): the program ends at once, and takes
// its temporary file with it.
void TestRenderCommand::secondSignalLeavesNoTemporaryFile()
{
    QFETCH(int, first);
    QFETCH(int, second);
    const QString longVideo = longClip();
    QVERIFY(!longVideo.isEmpty());
    QTemporaryDir folder;
    const QString out = folder.filePath("twice.mp4");
    QProcess process;
    process.setProcessEnvironment(environmentFor(Machine::Offscreen));
    process.start(QStringLiteral(LUMAFLUX_PROGRAM), {"render", longVideo, m_comments, "--size", "1920x1080", "-o", out});
    QVERIFY(process.waitForStarted());
    // Frames are on their way into the temporary file.
    const auto written = [&folder] {
        const QStringList parts = leftovers(folder.path());
        return parts.isEmpty() ? 0 : QFileInfo(folder.filePath(parts.first())).size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(written() > 100000, 30000);
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), first);
    QTest::qWait(50);
    ::kill(pid_t(process.processId()), second);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains("stopping…\n"), err.constData());
    QVERIFY2(leftovers(folder.path()).isEmpty(), qPrintable(leftovers(folder.path()).join(u' ')));
    // Either the second signal came first (no file) or the shorter file was complete.
    if (QFile::exists(out)) {
        QVERIFY2(err.contains("holds the first"), err.constData());
        QCOMPARE(run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", out, "-f", "null", "-"}).err, QByteArray());
    } else {
        QVERIFY2(err.contains("was not written"), err.constData());
    }
}

// Before the first frame the render replays the loop from the video's start
// up to --from (here 10 hours of a dense comment file): Ctrl+C ends it there
// at once, without a file.
void TestRenderCommand::ctrlCStopsTheReplayBeforeTheFirstFrame()
{
    QTemporaryDir folder;
    const QString video = folder.filePath("ten-hours.mp4");
    test::TestVideoOptions options;
    options.seconds = 36000;
    options.fps = 1;
    options.width = 64;
    options.height = 36;
    options.gopSeconds = 600;
    options.audioCodec.clear();
    QString error;
    QVERIFY2(test::makeTestVideo(video, options, &error), qPrintable(error));
    QJsonArray comments;
    for (int i = 0; i < 144000; ++i) {
        static const char* const kBodies[] = {"草www", "きたーー！", "(´・ω・`)", "👏🏽👏🏽👏🏽",
            "🇯🇵 がんばれ", "これは長いコメントです。最後まで読んでくれてありがとう"};
        comments.append(QJsonObject{{"vposMs", i * 250}, {"body", QString::fromUtf8(kBodies[i % 6])}});
    }
    const QString commentFile = writeFile(
        folder.filePath("dense.json"), QJsonDocument(comments).toJson(QJsonDocument::Compact));
    const QString out = folder.filePath("late.mp4");

    QProcess process;
    process.setProcessEnvironment(environmentFor(Machine::Offscreen));
    process.start(QStringLiteral(LUMAFLUX_PROGRAM), {"render", video, commentFile, "--from", "35990", "-o", out});
    QVERIFY(process.waitForStarted());
    // The temporary file is made just before the replay starts.
    QTRY_VERIFY_WITH_TIMEOUT(!leftovers(folder.path()).isEmpty(), 20000);
    QTest::qWait(300);
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), SIGINT);
    // A full replay takes tens of seconds.
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 130);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains("stopping…\n") && err.contains("was not written"), err.constData());
    QVERIFY(!QFile::exists(out));
    QVERIFY(leftovers(folder.path()).isEmpty());
}

void TestRenderCommand::failuresHaveTheirExitStatus_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("comments");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing video") << "missing.mp4"
                                   << "none.json"
                                   << "e.mp4" << 1 << "cannot open";
    QTest::newRow("not a video") << "none.json"
                                 << "none.json"
                                 << "e.mp4" << 1 << "cannot open";
    QTest::newRow("refused comments") << "clip.mp4"
                                      << "bad.json"
                                      << "e.mp4" << 2 << "JSONファイルの解析に失敗しました";
    QTest::newRow("missing folder") << "clip.mp4"
                                    << "none.json"
                                    << "no/such/folder/e.mp4" << 3 << "cannot write";
    QTest::newRow("disk full") << "clip.mp4"
                               << "none.json"
                               << "full.mkv" << 4 << "cannot write";
    QTest::newRow("encoder out of memory") << "clip.mp4"
                                           << "none.json"
                                           << "huge.mp4" << 5 << "video encod";
    QTest::newRow("unknown ending") << "clip.mp4"
                                    << "none.json"
                                    << "e.avi" << 64 << ".webm, .mp4 or .mkv";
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
        args << "--size"
             << "8192x8192";
    }
    process.start(QStringLiteral(LUMAFLUX_PROGRAM), args);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(process.exitCode() == exitCode, qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(!QFile::exists(output));
    QVERIFY(leftovers(m_dir.path()).isEmpty());
}

void TestRenderCommand::outputThatIsAnInputIsRefused_data()
{
    // Run in a folder "same" holding v.mp4, c.json, cm.mp4 (a comment file with
    // a movie's name), hard.mp4 and hard.json (hard links to v.mp4 and c.json)
    // and link.mp4 (a symbolic link to v.mp4).
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("input");
    const auto render = [](const QString& video, const QString& comments, const QString& out) {
        return QStringList{"render", video, comments, "-o", out};
    };
    const auto snapshot = [](const QString& video, const QString& comments, const QString& out) {
        return QStringList{"snapshot", video, comments, "--at", "1", "-o", out};
    };
    QTest::newRow("render over its video") << render("v.mp4", "c.json", "v.mp4") << "v.mp4"
                                           << "v.mp4";
    QTest::newRow("render, the video spelt otherwise")
        << render("v.mp4", "c.json", "./../same/v.mp4") << "./../same/v.mp4"
        << "v.mp4";
    QTest::newRow("render over its comments") << render("v.mp4", "cm.mp4", "cm.mp4") << "cm.mp4"
                                              << "cm.mp4";
    QTest::newRow("render over a hard link to its video") << render("v.mp4", "c.json", "hard.mp4") << "hard.mp4"
                                                          << "v.mp4";
    QTest::newRow("render over a symbolic link to its video") << render("v.mp4", "c.json", "link.mp4") << "link.mp4"
                                                              << "v.mp4";
    QTest::newRow("render over the file its video links to") << render("link.mp4", "c.json", "v.mp4") << "v.mp4"
                                                             << "link.mp4";
    QTest::newRow("render, a missing video named as the output")
        << render("gone.mp4", "c.json", "../same/gone.mp4") << "../same/gone.mp4"
        << "gone.mp4";
    QTest::newRow("snapshot over its video") << snapshot("v.mp4", "c.json", "v.mp4") << "v.mp4"
                                             << "v.mp4";
    QTest::newRow("snapshot over its comments") << snapshot("v.mp4", "c.json", "c.json") << "c.json"
                                                << "c.json";
    QTest::newRow("snapshot over a hard link to its comments") << snapshot("v.mp4", "c.json", "hard.json") << "hard.json"
                                                               << "c.json";
    QTest::newRow("snapshot over a symbolic link to its video") << snapshot("v.mp4", "c.json", "link.mp4") << "link.mp4"
                                                                << "v.mp4";
}

void TestRenderCommand::outputThatIsAnInputIsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QString, input);
    QDir folder(m_dir.filePath("same"));
    QVERIFY(folder.removeRecursively() && QDir(m_dir.path()).mkdir("same"));
    QVERIFY(QFile::copy(m_video, folder.filePath("v.mp4")));
    QVERIFY(QFile::copy(m_comments, folder.filePath("c.json")));
    QVERIFY(QFile::copy(m_comments, folder.filePath("cm.mp4")));
    QVERIFY(::link(QFile::encodeName(folder.filePath("v.mp4")), QFile::encodeName(folder.filePath("hard.mp4"))) == 0);
    QVERIFY(::link(QFile::encodeName(folder.filePath("c.json")), QFile::encodeName(folder.filePath("hard.json"))) == 0);
    QVERIFY(QFile::link("v.mp4", folder.filePath("link.mp4")));
    const QByteArray video = readFile(m_video);
    const QByteArray comments = readFile(m_comments);

    const Run r = runProgram(args, Machine::Offscreen, folder.path());
    QCOMPARE(r.exitCode, 64);
    const QString err = QString::fromLocal8Bit(r.err);
    QCOMPARE(err, QStringLiteral("not writing %1: it is the same file as the input %2\n").arg(out, input));
    // Every file as it was.
    for (const char* name : {"v.mp4", "hard.mp4", "link.mp4"})
        QVERIFY2(readFile(folder.filePath(name)) == video, name);
    for (const char* name : {"c.json", "cm.mp4", "hard.json"})
        QVERIFY2(readFile(folder.filePath(name)) == comments, name);
    QVERIFY(QFileInfo(folder.filePath("link.mp4")).isSymLink());
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 6);
}

void TestRenderCommand::displayPlatformIsIgnored_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("command");
    for (const char* command : {"snapshot", "render"}) {
        QTest::addRow("xcb without a display, %s", command) << "xcb" << command;
        QTest::addRow("wayland without a compositor, %s", command) << "wayland" << command;
        QTest::addRow("a platform that does not exist, %s", command) << "nosuchplatform" << command;
    }
}

// The headless commands open no window: a display platform named in the
// environment that cannot start here changes nothing.
void TestRenderCommand::displayPlatformIsIgnored()
{
    QFETCH(QString, platform);
    QFETCH(QString, command);
    QProcessEnvironment env = environmentFor(Machine::Bare);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    const QString out = m_dir.filePath(command == u"render" ? "platform.mp4" : "platform.png");
    QFile::remove(out);
    const QStringList args = command == u"render" ? QStringList{"render", m_video, m_comments, "--to", "0.4", "-o", out}
                                                  : QStringList{"snapshot", m_video, m_comments, "--at", "1", "-o", out};
    const Run r = run(QStringLiteral(LUMAFLUX_PROGRAM), args, env);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(!r.err.contains("qt.qpa") && !r.err.contains("platform plugin"), r.err.constData());
    QVERIFY(QFileInfo(out).size() > 0);
}

void TestRenderCommand::snapshotFarPastTheEnd_data()
{
    QTest::addColumn<QString>("at");
    QTest::newRow("the last frame's time") << "2.98";
    QTest::newRow("a minute after the end") << "63";
    QTest::newRow("a million seconds") << "1e6";
    QTest::newRow("1e300 seconds") << "1e300";
}

// Past the end the snapshot shows the last picture and no comment (they have all
// left), as soon as at the end itself.
void TestRenderCommand::snapshotFarPastTheEnd()
{
    QFETCH(QString, at);
    const QString out = m_dir.filePath("far.png");
    QFile::remove(out);
    const Run r = runProgram({"snapshot", m_video, m_comments, "--at", at, "-o", out});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QImage frame(out);
    QCOMPARE(test::frameIndexAt(frame, frame.rect()), 74);
    if (at != u"2.98") {
        const QString bare = m_dir.filePath("far.bare.png");
        QCOMPARE(runProgram({"snapshot", m_video, m_none, "--at", at, "-o", bare}).exitCode, 0);
        QCOMPARE(frame, QImage(bare));
    }
}

void TestRenderCommand::replacedOutputKeepsItsPermissions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("exitCode");
    // Write-protected files are kept as they are (the program runs as an
    // unprivileged user when the test runs as root, who may write any file).
    for (const char* command : {"render", "snapshot", "export"}) {
        QTest::addRow("%s over a write-protected file", command)
            << command << 0444 << (command == QByteArray("render") ? 3 : 1);
        QTest::addRow("%s over a private file", command) << command << 0600 << 0;
    }
    QTest::newRow("render over a group-writable file") << "render" << 0660 << 0;
}

void TestRenderCommand::replacedOutputKeepsItsPermissions()
{
    QFETCH(QString, command);
    QFETCH(int, mode);
    QFETCH(int, exitCode);
    QTemporaryDir folder;
    // Open to the unprivileged user: the inputs, and the folder for its files.
    QVERIFY(::chmod(QFile::encodeName(folder.path()), 0777) == 0);
    const QString video = folder.filePath("v.mp4");
    const QString comments = folder.filePath("c.json");
    QVERIFY(QFile::copy(m_video, video) && QFile::copy(m_comments, comments));
    for (const QString& input : {video, comments})
        QVERIFY(::chmod(QFile::encodeName(input), 0644) == 0);
    const QString out = folder.filePath(command == u"render" ? "out.mp4"
            : command == u"snapshot"                         ? "out.png"
                                                             : "out.csv");
    writeFile(out, "the user's own file\n");
    QVERIFY(::chmod(QFile::encodeName(out), mode_t(mode)) == 0);
    const QStringList args = command == u"render" ? QStringList{"render", video, comments, "--to", "0.4", "-o", out}
        : command == u"snapshot"                  ? QStringList{"snapshot", video, comments, "--at", "1", "-o", out}
                                                  : QStringList{"export", comments, out};

    QProcessEnvironment env = environmentFor(Machine::Offscreen);
    const bool unprivileged = exitCode != 0 && ::geteuid() == 0;
    if (unprivileged) { // a home and a runtime folder of its own
        env.insert(QStringLiteral("HOME"), folder.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath("runtime"));
        QVERIFY(QDir(folder.path()).mkdir("runtime"));
        QVERIFY(::chown(QFile::encodeName(folder.filePath("runtime")), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder.filePath("runtime")), 0700) == 0);
    }
    const Run r = run(QStringLiteral(LUMAFLUX_PROGRAM), args, env, {}, [unprivileged] {
        if (unprivileged && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    });
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    struct stat after { };
    QVERIFY(::stat(QFile::encodeName(out), &after) == 0);
    QCOMPARE(int(after.st_mode & 0777), mode);
    if (exitCode == 0) {
        QVERIFY(readFile(out) != "the user's own file\n");
    } else {
        QCOMPARE(r.err, QStringLiteral("cannot write %1: Existing file %1 is not writable\n").arg(out).toLocal8Bit());
        QCOMPARE(readFile(out), QByteArray("the user's own file\n"));
    }
    QVERIFY(leftovers(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestRenderCommand)
#include "test_render_command.moc"
