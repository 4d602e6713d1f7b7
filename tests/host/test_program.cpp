// The program as users start it: the headless export and the window's exit status.
#include "comments/comment_export.h"
#include "comments/comment_import.h"
#include "media_fixtures.h"

#include <QColor>
#include <QImage>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaflux;

// Runs the built program as a child process and judges it from outside, by exit status, output
// streams and the files it leaves in a temporary folder. Most tests go through one helper that
// fixes the environment and collects the result; the last starts the program under a virtual X
// server instead. Expected export texts come from calling the importer and exporters in this
// process, while snapshots are compared pixel by pixel with each other. Each test makes its own
// inputs, apart from the storm comment file, so the order of the tests does not matter.
class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void exportWritesExactlyTheExportTexts();
    void exportRefusesInvalidJsonWithoutWriting();
    void helpDescribesBothForms();
    void snapshotWritesTheComposedFrame();
    void closingTheWindowExitsWithZero();
    void denseCommentsPlayInARealWindow();
};

namespace {

// An exitCode of -1 means the program gave no status of its own: it crashed, did not start or ran
// out of time. No test expects -1, so such a run fails the comparison.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Offscreen, or as on a machine with no display and no session at all.
enum class Machine { Offscreen, Bare };

Run runProgram(const QStringList& args, int timeoutMs = 20000, Machine machine = Machine::Offscreen)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (machine == Machine::Offscreen) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // The variables are removed, not emptied, because the parent's whole environment was
        // copied and a developer's desktop session would otherwise reach the child.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LUMAFLUX_PROGRAM), args);
    if (!process.waitForFinished(timeoutMs)) {
        // After the kill, the second wait reaps the child, and whatever it had printed until then
        // is still returned.
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError()};
}

// A file that cannot be opened reads as empty, just like an empty one, so tests that need a file
// to be absent ask QFile::exists instead.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two comments spell the same fields differently: id as text or number, commands as a list or
// a string, isPremium or premium. The escaped quote in the first body has to survive JSON and CSV
// quoting, and 100.5 is a fractional time.
const QByteArray kComments = R"({"data":{"threads":[{"comments":[
    {"id":"1","no":1,"vposMs":2500,"body":"きた\"","commands":["ue","red"],"userId":"u1","isPremium":false,"postedAt":"2024-05-01T09:30:00.000Z"},
    {"id":2,"no":2,"vposMs":100.5,"body":"8888","commands":"big","userId":"u2","premium":1,"postedAt":"2024-05-01T09:31:00.000Z"}
]}]}})";

} // namespace

void TestProgram::exportWritesExactlyTheExportTexts()
{
    QTemporaryDir dir;
    // Either layout in, told by content whatever the name says.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<i><d p="2.5,5,25,16711680,1714555800,0,u1,1">きた&quot;</d><d p="0.1,1,36,16777215,1714555860,0,u2,2">8888</d></i>)";
    for (const QByteArray& input : {kComments, xml}) {
        const QString inputPath = dir.filePath("in.json");
        QFile file(inputPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(input);
        // Closing flushes the bytes to disk; the child process opens this path next.
        file.close();

        ImportContext context = defaultImportContext();
        CommentStore store;
        // The second comment in the input has the earlier time, so row order matters. The expected
        // texts use the store's own order, whatever order the input had.
        store.replaceAll(std::move(*importCommentFile(input, context).batch));
        QCOMPARE(store.size(), size_t(2));

        const Run json = runProgram({"export", inputPath, dir.filePath("out.json")});
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(readFile(dir.filePath("out.json")), exportJson(store.comments()));

        const Run csv = runProgram({"export", inputPath, dir.filePath("out.csv")});
        QCOMPARE(csv.exitCode, 0);
        QCOMPARE(readFile(dir.filePath("out.csv")), exportCsv(store.comments()));
    }

    // The named path is written as named, replacing what was there.
    QCOMPARE(runProgram({"export", dir.filePath("in.json"), dir.filePath("out.csv")}).exitCode, 0);
    // A numbered sibling would mean the program had avoided the existing file instead of replacing
    // it.
    QVERIFY(!QFile::exists(dir.filePath("out (1).csv")));
}

void TestProgram::exportRefusesInvalidJsonWithoutWriting()
{
    QTemporaryDir dir;
    const QString input = dir.filePath("bad.json");
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text stops inside an array, so neither the array nor the object is closed.
    file.write("{\"data\": [1, 2");
    file.close();

    const Run run = runProgram({"export", input, dir.filePath("out.json")});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(QString::fromUtf8(run.err).contains(QStringLiteral("JSONファイルの解析に失敗しました")));
    QVERIFY(!QFile::exists(dir.filePath("out.json")));

    // A file that cannot be read gives 1, while one that is read but cannot be parsed gives 2.
    const Run missing = runProgram({"export", dir.filePath("missing.json"), dir.filePath("out.json")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(!QFile::exists(dir.filePath("out.json")));
}

void TestProgram::helpDescribesBothForms()
{
    const Run run = runProgram({"--help"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("lumaflux-radur [VIDEO] [COMMENTS]"));
    QVERIFY(run.out.contains("lumaflux-radur export COMMENTS OUT.json|OUT.csv"));
    QCOMPARE(runProgram({"--no-such-option"}).exitCode, 64);
    const Run version = runProgram({"--version"});
    QCOMPARE(version.exitCode, 0);
    // The comparison is exact, so an extra line or a missing final newline on standard output
    // fails it.
    QCOMPARE(version.out, QByteArray("lumaflux-radur " LUMAFLUX_PROJECT_VERSION "\n"));
}

void TestProgram::snapshotWritesTheComposedFrame()
{
    QTemporaryDir dir;
    const QString video = dir.filePath("clip.mp4");
    test::TestVideoOptions options;
    options.audioCodec.clear();
    QString error;
    QVERIFY2(test::makeTestVideo(video, options, &error), qPrintable(error));
    // The file object is destroyed on return, which flushes and closes it before the program is
    // started with the returned path.
    const auto writeComments = [&dir](const char* name, const QByteArray& json) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(json);
        return file.fileName();
    };
    const QString withComment = writeComments(
        "one.json", R"([{"body":"ＷＷＷＷＷＷ","vposMs":500,"commands":["ue","red"]}])");
    const QString none = writeComments("none.json", "[]");

    const Run run = runProgram(
        {"snapshot", video, withComment, "--at", "1", "--size", "320x180", "-o", dir.filePath("a.png")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(
        runProgram({"snapshot", video, none, "--at", "1", "--size", "320x180", "-o", dir.filePath("b.png")}).exitCode, 0);
    const QImage a(dir.filePath("a.png"));
    const QImage b(dir.filePath("b.png"));
    QCOMPARE(a.size(), QSize(320, 180));
    // The picture is the frame at 1 s; the comment stands in the first top row.
    QCOMPARE(test::frameIndexAt(b, b.rect()), 25);
    // The strip is 240 pixels wide with 40 left out on each side of the 320. Both snapshots show
    // the same video frame, so a difference here can come only from the comment, and the bottom 60
    // rows must stay identical.
    const QRect topRow(40, 0, 240, 24);
    QVERIFY(a.copy(topRow) != b.copy(topRow));
    QCOMPARE(a.copy(0, 120, 320, 60), b.copy(0, 120, 320, 60));

    // No display and no session: the same frame, and no complaints.
    const Run bare = runProgram(
        {"snapshot", video, withComment, "--at", "1", "--size", "320x180", "-o", dir.filePath("bare.png")}, 20000,
        Machine::Bare);
    QCOMPARE(bare.exitCode, 0);
    QVERIFY2(bare.err.isEmpty(), bare.err.constData());
    QCOMPARE(QImage(dir.filePath("bare.png")), a);

    // The viewer's colour, forced over the comment's own red.
    QCOMPARE(runProgram({"snapshot", video, withComment, "--at", "1", "--size", "320x180", "--color", "#00FF00",
                            "--force-color", "-o", dir.filePath("green.png")})
                 .exitCode,
        0);
    const QImage green = QImage(dir.filePath("green.png")).copy(topRow).convertToFormat(QImage::Format_RGB32);
    const QImage red = a.copy(topRow).convertToFormat(QImage::Format_RGB32);
    const auto count = [](const QImage& image, auto test) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(QColor(image.pixel(x, y)));
        return n;
    };
    // The red test is looser than the green one: (220, 150, 150) counts as red, but (150, 220,
    // 150) does not count as green. That makes the demand for no red at all stricter, since pale,
    // blended edge pixels would count too.
    const auto isGreen = [](const QColor& c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; };
    const auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 160 && c.blue() < 160; };
    QVERIFY(count(green, isGreen) > 50);
    QCOMPARE(count(green, isRed), 0);
    // This is the control: the same test finds red in the unforced picture, so the zero above is
    // not due to a test that never matches.
    QVERIFY(count(red, isRed) > 50);
    // A colour name is a usage error here, although #00FF00 was accepted above.
    QCOMPARE(
        runProgram({"snapshot", video, none, "--at", "1", "--color", "green", "-o", dir.filePath("c.png")}).exitCode, 64);

    QCOMPARE(
        runProgram({"snapshot", dir.filePath("missing.mp4"), none, "--at", "1", "-o", dir.filePath("c.png")}).exitCode,
        1);
    QCOMPARE(
        runProgram({"snapshot", video, writeComments("bad.json", "{"), "--at", "1", "-o", dir.filePath("c.png")}).exitCode,
        2);
    QCOMPARE(runProgram({"snapshot", video, none}).exitCode, 64);
    // The failing runs that name an output all name c.png, so this one check covers them.
    QVERIFY(!QFile::exists(dir.filePath("c.png")));
}

void TestProgram::closingTheWindowExitsWithZero()
{
    // If the window did not close by itself after 500 ms, the helper would kill it at its 20 s
    // limit and return -1.
    const Run run = runProgram({"--quit-after", "500"});
    QCOMPARE(run.exitCode, 0);
}

// A new user's first minute: a 720p video with a storm of 1,200 comments in 9 s
// (emoji, kaomoji, commands), title screen closed, 10 s of playback in a real
// window on a virtual display.
void TestProgram::denseCommentsPlayInARealWindow()
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    // A missing xvfb-run fails the test; it is not skipped.
    QVERIFY2(!xvfbRun.isEmpty(), "xvfb-run is installed with the test set-up");
    QTemporaryDir dir;
    const QString video = dir.filePath("clip.mp4");
    test::TestVideoOptions options;
    options.width = 1280;
    options.height = 720;
    options.fps = 30;
    // The clip is 2 s longer than the 10 s run, so playback does not reach its end before the
    // program quits.
    options.seconds = 12;
    QString error;
    QVERIFY2(test::makeTestVideo(video, options, &error), qPrintable(error));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This replaces any platform set for the test itself; with offscreen inherited, no real X
    // window would open.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    // With -a, xvfb-run looks for a free display number, so another server already running does
    // not get in the way. The title screen is closed before playback is asked for.
    process.start(xvfbRun,
        {"-a", "-s", "-screen 0 1920x1080x24", QStringLiteral(LUMAFLUX_PROGRAM), video, QStringLiteral(STORM_COMMENTS),
            "--action", "close-title", "--action", "play", "--quit-after", "10000", "--frame-stats"});
    QVERIFY(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    // xvfb-run passes on the exit status of the command it ran, so this checks the program and not
    // just the wrapper.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
        qPrintable(QString::number(process.exitCode()) + u'\n' + process.readAllStandardError()));
    // It played: the overlay was composed frame after frame.
    const QRegularExpressionMatch composed = QRegularExpression(QStringLiteral("; (\\d+) overlay frames composed"))
                                                 .match(QString::fromUtf8(out));
    QVERIFY2(composed.hasMatch(), out.constData());
    // More than 100 frames in 10 s is an average above 10 a second, well below the clip's 30,
    // which leaves room for a slow machine.
    QVERIFY2(composed.captured(1).toInt() > 100, out.constData());
}

QTEST_MAIN(TestProgram)
#include "test_program.moc"
