// The export to an ASS subtitle script, as users run it: drawn by libass
// (FFmpeg's ass filter) over a black picture, its comments stand where the
// program's own snapshot draws them; and the export's refusals.
#include "comments/comment_import.h"
#include "comments/comment_store.h"
#include "render/ass_placement.h"
#include "render/colour_glyphs.h"
#include "render/comment_font.h"
#include "render/emoji_fallback.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace lumaflux;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args, const QString& workingFolder = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, args);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardError()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

Run runProgram(const QStringList& args)
{
    return run(QStringLiteral(LUMAFLUX_PROGRAM), args);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Comments as viewers write them: Japanese, an emoji, a top and two bottom
// rows, big and small, colours, and several at once so that lanes past the
// first are used; one text that would be tags if it were not escaped.
const QByteArray kComments = R"([
    {"vposMs":500,"body":"弾幕テスト１","commands":[]},
    {"vposMs":500,"body":"こんにちは世界","commands":[]},
    {"vposMs":520,"body":"草😀生えた","commands":["big"]},
    {"vposMs":540,"body":"ｗｗｗｗ","commands":["small","red"]},
    {"vposMs":1000,"body":"上のコメント","commands":["ue","yellow"]},
    {"vposMs":1000,"body":"下のコメント","commands":["shita"]},
    {"vposMs":1100,"body":"二段目の下","commands":["shita","small","green"]},
    {"vposMs":1200,"body":"Hello {\\b1\\fs90} world","commands":[]},
    {"vposMs":3000,"body":"もう一つ","commands":["blue"]}
])";

const QSize kPicture(1280, 720);

// Where a line's text stands at a moment, as the program computes it: the
// box from its ascent to its descent, across its measured width.
struct Expected {
    QString text;
    QRectF box;
};

std::vector<Expected> expectedBoxes(const AssScript& script, double atMs)
{
    FontFamilyRegistry fonts;
    const int familyId = fonts.familyId(commentFontFamily(ViewerSettings{}));
    std::vector<Expected> boxes;
    for (const AssLine& line : script.lines) {
        if (atMs < line.startMs || atMs >= line.endMs)
            continue;
        const double width = measureTextWidth(fonts.font(familyId, line.fontSize), line.text);
        const double travelled = (atMs - line.startMs) / (line.endMs - line.startMs);
        const QPointF baseline = line.from + (line.to - line.from) * travelled;
        const double left = line.centred ? baseline.x() - width / 2 : baseline.x();
        boxes.push_back({line.text, QRectF(left, baseline.y() - line.fontSize, width, line.fontSize * 1.25)});
    }
    return boxes;
}

// The bounding box of the lit pixels (the fill: outlines are black like the
// picture) inside an area.
std::optional<QRect> litBox(const QImage& image, const QRect& area)
{
    const QRect inside = area & image.rect();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) < 96)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (left > right)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage sideBySide(const QImage& left, const QImage& right)
{
    QImage both(left.width() + right.width() + 8, std::max(left.height(), right.height()), QImage::Format_RGB32);
    both.fill(QColor(90, 90, 90));
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 8, 0, right);
    return both;
}

} // namespace

class TestAssExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preferColourEmojiFallback(); } // measured as the program measures

    // At moments with scrolling comments in several lanes, entering and
    // leaving, and top and bottom rows: each comment's lit box under libass is
    // within a few pixels of the snapshot's.
    void libassDrawsTheCommentsWhereTheSnapshotDoes()
    {
        QTemporaryDir dir;
        const QString comments = dir.filePath("comments.json");
        QVERIFY(writeFile(comments, kComments));
        const QString video = dir.filePath("black.mp4");
        const Run made = run(QStringLiteral("ffmpeg"),
            {"-v", "error", "-f", "lavfi", "-i", "color=c=black:s=1280x720:r=25:d=10", "-c:v", "libx264", "-preset",
                "ultrafast", "-pix_fmt", "yuv420p", video});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        const Run exported = runProgram({"export", comments, dir.filePath("comments.ass"), "--size", "1280x720"});
        QVERIFY2(exported.exitCode == 0, exported.err.constData());

        CommentStore store;
        store.replaceAll(std::move(*importCommentFile(kComments, defaultImportContext()).batch));
        const AssScript script = placeCommentsForAss(store, ViewerSettings{}, kPicture);
        QCOMPARE(script.lines.size(), size_t(9));

        const double tolerance = 3;
        double worst = 0;
        double emojiWorst = 0;
        int compared = 0;
        for (const double at : {0.6, 1.5, 3.25, 4.6, 6.0}) {
            const QString seconds = QString::number(at);
            const QString snapPath = dir.filePath(QStringLiteral("snapshot-%1.png").arg(seconds));
            const Run snapped = runProgram(
                {"snapshot", video, comments, "--at", seconds, "--size", "1280x720", "-o", snapPath});
            QVERIFY2(snapped.exitCode == 0, snapped.err.constData());
            const QString assPath = dir.filePath(QStringLiteral("libass-%1.png").arg(seconds));
            const Run drawn = run(QStringLiteral("ffmpeg"),
                {"-v", "error", "-f", "lavfi", "-i", "color=c=black:s=1280x720:r=25:d=1", "-vf",
                    QStringLiteral("settb=1/1000,setpts=PTS+%1,ass=comments.ass").arg(qRound(at * 1000)), "-frames:v",
                    "1", assPath},
                dir.path());
            QVERIFY2(drawn.exitCode == 0, drawn.err.constData());
            const QImage snapshot = QImage(snapPath).convertToFormat(QImage::Format_RGB32);
            const QImage libass = QImage(assPath).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(snapshot.size(), kPicture);
            QCOMPARE(libass.size(), kPicture);
            if (qEnvironmentVariableIsSet("LUMAFLUX_SAVE_LOOKS"))
                sideBySide(snapshot, libass).save(QStringLiteral("/tmp/ass-vs-snapshot-%1.png").arg(seconds));

            const std::vector<Expected> boxes = expectedBoxes(script, at * 1000);
            QVERIFY(!boxes.empty());
            for (const Expected& expected : boxes) {
                const QRect area = expected.box.toAlignedRect().adjusted(-12, -12, 12, 12);
                const std::optional<QRect> drawnByProgram = litBox(snapshot, area);
                const std::optional<QRect> drawnByLibass = litBox(libass, area);
                const QString where = QStringLiteral("%1 at %2 s").arg(expected.text, seconds);
                if (!(area & snapshot.rect()).isValid() || !drawnByProgram) { // not yet or no longer in the picture
                    QVERIFY2(!drawnByLibass, qPrintable(where));
                    continue;
                }
                QVERIFY2(drawnByLibass, qPrintable(where));
                const QRect a = *drawnByProgram;
                const QRect b = *drawnByLibass;
                const int leftTop = std::max(std::abs(a.left() - b.left()), std::abs(a.top() - b.top()));
                const int rightBottom = std::max(std::abs(a.right() - b.right()), std::abs(a.bottom() - b.bottom()));
                qInfo("%s: snapshot %d,%d-%d,%d libass %d,%d-%d,%d (left/top off by %d px, right/bottom by %d px)",
                    qPrintable(where), a.left(), a.top(), a.right(), a.bottom(), b.left(), b.top(), b.right(),
                    b.bottom(), leftTop, rightBottom);
                // libass has no colour emoji: it draws the emoji from a monochrome face, wider and
                // not as deep, so past it only the left end and the top are the program's (and
                // none of it once the left end has gone past the picture's edge).
                if (expected.text.contains(QStringLiteral("😀"))) {
                    const bool leftEndShown = expected.box.left() >= 0;
                    worst = std::max(worst, leftEndShown ? double(leftTop) : 0.0);
                    emojiWorst = std::max({emojiWorst, double(rightBottom), leftEndShown ? 0.0 : double(leftTop)});
                } else {
                    worst = std::max({worst, double(leftTop), double(rightBottom)});
                }
                ++compared;
            }
        }
        qInfo("%d comment boxes compared, the largest difference %g px (the emoji comment's right end and "
              "bottom: %g px)",
            compared, worst, emojiWorst);
        QVERIFY(compared >= 30);
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
        QVERIFY2(emojiWorst <= 0.2 * script.fontSize * 1.35, qPrintable(QString::number(emojiWorst))); // a fifth of big
    }

    // The export's refusals: what the other commands refuse, the same way.
    void refusals()
    {
        QTemporaryDir dir;
        const QString comments = dir.filePath("comments.ass"); // a JSON comment file under any name
        QVERIFY(writeFile(comments, kComments));
        const QString link = dir.filePath("link.ass");
        QVERIFY(QFile::link(comments, link));

        // Its own input, under its name or another.
        for (const QString& out : {comments, link}) {
            const Run same = runProgram({"export", comments, out});
            QCOMPARE(same.exitCode, 64);
            QVERIFY2(same.err.contains("same file as the input"), same.err.constData());
        }
        QCOMPARE(readFile(comments), kComments);

        // Words that are not the export's.
        const QString out = dir.filePath("out.ass");
        for (const QStringList& words : {QStringList{"--fps", "30"}, QStringList{"--size"},
                 QStringList{"--size", "0x100"}, QStringList{"--speed", "3"}, QStringList{"-o", out}}) {
            const Run refused = runProgram(QStringList{"export", comments, out} + words);
            QVERIFY2(refused.exitCode == 64, qPrintable(words.join(u' ')));
            QVERIFY(refused.err.contains("usage: lumaflux-radur export"));
        }
        QCOMPARE(runProgram({"export", comments, dir.filePath("out.json"), "--speed", "2"}).exitCode, 64);

        // Files that cannot be read or written: nothing is left behind.
        QVERIFY(writeFile(dir.filePath("bad.json"), "[{\"body\":"));
        QCOMPARE(runProgram({"export", dir.filePath("bad.json"), out}).exitCode, 2);
        QCOMPARE(runProgram({"export", dir.filePath("missing.json"), out}).exitCode, 1);
        const Run unwritable = runProgram({"export", comments, dir.filePath("no/such/folder/out.ass")});
        QCOMPARE(unwritable.exitCode, 1);
        QVERIFY2(unwritable.err.contains("cannot write"), unwritable.err.constData());
        QVERIFY(!QFile::exists(out));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3); // comments.ass, link.ass, bad.json

        // And the file when all goes well, replacing what was there.
        QVERIFY(writeFile(out, "old"));
        QCOMPARE(runProgram({"export", comments, out, "--speed", "0.5", "--size", "640x360"}).exitCode, 0);
        const QByteArray written = readFile(out);
        QVERIFY(written.startsWith("[Script Info]\n"));
        QVERIFY(written.contains("\nPlayResX: 640\nPlayResY: 360\n"));
        QVERIFY(written.contains("Hello \\{\\b1\\fs90\\} world"));
        QVERIFY(written.contains(",0:00:00.54,0:00:12.54,")); // ｗｗｗｗ: six seconds at half speed
    }
};

QTEST_MAIN(TestAssExport)
#include "test_ass_export.moc"
