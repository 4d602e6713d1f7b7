// The ASS subtitle script: its text (escapes, times, colours) and the comments
// placed in it as the frame loop places them.
#include "render/ass_placement.h"
#include "render/ass_subtitles.h"
#include "render/frame_geometry.h"
#include "render_test_support.h"

#include <QRegularExpression>
#include <QTest>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

const QString kJoiner(QChar(0x2060));

// The Dialogue lines of a script.
QStringList dialogues(const QString& script)
{
    QStringList lines;
    for (const QString& line : script.split(u'\n'))
        if (line.startsWith(u"Dialogue: "))
            lines << line;
    return lines;
}

// The numbers of the line's \move(...) or \pos(...).
QList<double> placement(const QString& dialogue)
{
    static const QRegularExpression pattern(QStringLiteral("\\\\(?:move|pos)\\(([^)]*)\\)"));
    QList<double> numbers;
    for (const QString& part : pattern.match(dialogue).captured(1).split(u','))
        numbers << part.toDouble();
    return numbers;
}

} // namespace

class TestAssSubtitles : public QObject {
    Q_OBJECT
private slots:
    // A comment's text can never become tags, breaks or hard spaces in libass.
    void textIsPlain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "弾幕😀ok"
                               << "弾幕😀ok";
        QTest::newRow("override block") << "{\\b1\\c&H0000FF&}x"
                                        << "\\{\\b1\\c&H0000FF&\\}x";
        QTest::newRow("break and hard space") << "a\\Nb\\nc\\hd"
                                              << "a\\" + kJoiner + "Nb\\" + kJoiner + "nc\\" + kJoiner + "hd";
        QTest::newRow("backslash before brace") << "\\{"
                                                << "\\\\{";
        QTest::newRow("lone backslashes") << "\\ \\\\"
                                          << "\\ \\\\";
        QTest::newRow("line breaks") << "one\ntwo\r\nthree\tfour"
                                     << "one two  three four";
        QTest::newRow("spaces at the ends") << "  mid dle \n"
                                            << "\\h\\hmid dle\\h\\h";
        QTest::newRow("control characters") << QString("a") + QChar(0) + "b" + QChar(0x1b) << "a b\\h";
        QTest::newRow("empty") << ""
                               << "";
    }
    void textIsPlain()
    {
        QFETCH(QString, text);
        QTEST(assPlainText(text), "written");
    }

    void timesAndColours()
    {
        QCOMPARE(assTime(0), QStringLiteral("0:00:00.00"));
        QCOMPARE(assTime(1234.4), QStringLiteral("0:00:01.23"));
        QCOMPARE(assTime(1235), QStringLiteral("0:00:01.24"));
        QCOMPARE(assTime(59999), QStringLiteral("0:01:00.00"));
        QCOMPARE(assTime(3723450), QStringLiteral("1:02:03.45"));
        QCOMPARE(assTime(36000000), QStringLiteral("10:00:00.00"));
        QCOMPARE(assTime(-700), QStringLiteral("0:00:00.00"));
        QCOMPARE(assColour(QColor(0xff, 0x80, 0x00)), QStringLiteral("&H0080FF&"));
        QCOMPARE(assColour(QColor(0x12, 0x34, 0x56)), QStringLiteral("&H563412&"));
    }

    // The script's frame: picture size, one line per comment, and overrides
    // only where a comment differs from the style.
    void scriptText()
    {
        AssScript script;
        script.pictureSize = QSize(1280, 720);
        script.face = AssFace{QStringLiteral("Noto Sans CJK JP"), 1.448, 1.16};
        script.fontSize = 50;
        script.outlineWidth = 3.5;
        const QString empty = assScriptText(script);
        QVERIFY(empty.contains(u"\nPlayResX: 1280\nPlayResY: 720\n"));
        QVERIFY(empty.contains(u"\nStyle: Comment,Noto Sans CJK JP,72.4,&H00FFFFFF,&H00FFFFFF,&H00000000,"
                               u"&H00000000,-1,0,0,0,100,100,0,0,1,3.5,0,7,0,0,0,1\n"));
        QVERIFY(empty.endsWith(u"\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"));
        QVERIFY(dialogues(empty).isEmpty());

        script.lines.push_back(
            AssLine{1000, 7000, QStringLiteral("左へ"), 50, Qt::white, false, {1280, 100}, {-80, 100}});
        script.lines.push_back(
            AssLine{1500, 4500, QStringLiteral("{上}"), 68, QColor(0xff, 0, 0), true, {640, 158}, {640, 158}});
        const QStringList lines = dialogues(assScriptText(script));
        QCOMPARE(lines.size(), 2);
        // Tops one cell ascent (1.16 em) above the baselines.
        QCOMPARE(lines[0],
            QStringLiteral("Dialogue: 0,0:00:01.00,0:00:07.00,Comment,,0,0,0,,{\\an7\\move(1280,42,-80,42)}左へ"));
        QCOMPARE(
            lines[1], QStringLiteral("Dialogue: 0,0:00:01.50,0:00:04.50,Comment,,0,0,0,,{\\an8\\pos(640,79.12)\\fs98.46\\c&H0000FF&}\\{上\\}"));
    }

    // The frame loop's lanes and rows: comments that begin together stack
    // down the lanes, a hidden one takes none and is not written, and the
    // scrolling ones cross the whole picture over their time.
    void commentsStandWhereTheLoopPutsThem()
    {
        CommentStore store;
        fillStore(store,
            {{1000, QStringLiteral("隠す")}, {1000, QStringLiteral("一番目")}, {1000, QStringLiteral("二番目")},
                {1000, QStringLiteral("三番目"), {QStringLiteral("big"), QStringLiteral("blue")}},
                {1000, QStringLiteral("上"), {QStringLiteral("ue")}},
                {1000, QStringLiteral("上の二"), {QStringLiteral("ue")}},
                {2000, QStringLiteral("下"), {QStringLiteral("shita"), QStringLiteral("small")}},
                {-9000, QStringLiteral("始まる前に終わった")}, {3000, QString()}});
        for (Comment& c : store.commentsForRenderer())
            c.hidden = c.body == u"隠す";
        const QSize size(1280, 720);
        const FrameGeometry g = computeFrameGeometry(QRectF(QPointF(0, 0), size), ViewerSettings{}.outlineWidth);
        const AssScript script = placeCommentsForAss(store, ViewerSettings{}, size);
        const QString text = assScriptText(script);
        QVERIFY(!text.contains(u"隠す"));
        QVERIFY(!text.contains(u"始まる前に終わった"));
        const QStringList lines = dialogues(text);
        QCOMPARE(lines.size(), 6);
        QCOMPARE(script.fontSize, g.effectiveFontSize);
        QCOMPARE(script.outlineWidth, g.strokeW / 2.0);

        // Lanes 0, 1 and 2 (the hidden comment leaves no gap), tops an ascent above.
        const double ascent = script.face.ascentPerEm;
        for (int lane = 0; lane < 3; ++lane) {
            const AssLine& line = script.lines[size_t(lane)];
            QCOMPARE(line.from.y(), double(g.topPadding + lane * g.laneHeight));
            const QList<double> move = placement(lines[lane]);
            QCOMPARE(move.size(), 4);
            QCOMPARE(move[0], double(size.width())); // enters at the right edge...
            QVERIFY(move[2] < -line.fontSize);       // ...and leaves past the left one
            QCOMPARE(move[1], move[3]);
            QVERIFY(qAbs(move[1] - (line.from.y() - ascent * line.fontSize)) < 0.01);
        }
        QVERIFY(lines[2].contains(u"\\c&HFF9F75&") && lines[2].contains(u"\\fs"));
        QVERIFY(!lines[0].contains(u"\\c") && !lines[0].contains(u"\\fs"));
        QVERIFY(lines[0].contains(u",0:00:01.00,0:00:07.00,")); // six seconds for a short comment

        // Fixed rows: centred, the second top comment one row further down, the bottom one above the padding.
        QCOMPARE(placement(lines[3]).value(0), 640.0);
        QCOMPARE(script.lines[4].from.y() - script.lines[3].from.y(), double(g.effectiveFontSize + g.fixedRowGap));
        QCOMPARE(script.lines[5].from.y(), double(size.height() - g.bottomPadding));
        QVERIFY(lines[5].contains(u"\\an8\\pos("));

        // Twice the speed: half the time on screen.
        ViewerSettings fast;
        fast.commentSpeed = 2;
        CommentStore again;
        fillStore(again, {{1000, QStringLiteral("一番目")}});
        QVERIFY(
            dialogues(assScriptText(placeCommentsForAss(again, fast, size))).value(0).contains(u",0:00:01.00,0:00:04.00,"));
    }

    // The display settings as the window applies them: the offset moves the
    // times (and the path with them), the cap leaves comments out, the area
    // keeps the lanes up, the opacity fades the style's fill and outline.
    void theDisplaySettingsApply()
    {
        const QSize size(1280, 720);
        std::vector<CommentSpec> storm;
        for (int i = 0; i < 30; ++i)
            storm.push_back({1000 + i * 10.0, QStringLiteral("弾幕 %1 👍🏽").arg(i)});
        CommentStore plainStore;
        fillStore(plainStore, storm);
        const QStringList plain = dialogues(assScriptText(placeCommentsForAss(plainStore, ViewerSettings{}, size)));
        QCOMPARE(plain.size(), 30);

        ViewerSettings shown;
        shown.display.offsetSeconds = 2.5;
        shown.display.maxOnScreen = 8;
        shown.display.area = DisplayArea::UpperHalf;
        shown.display.opacityPercent = 40;
        CommentStore store;
        fillStore(store, storm);
        const AssScript script = placeCommentsForAss(store, shown, size);
        const QStringList lines = dialogues(assScriptText(script));
        QCOMPARE(lines.size(), 8);
        QVERIFY2(plain[0].contains(u",0:00:01.00,0:00:05.40,"), qPrintable(plain[0]));
        QVERIFY2(lines[0].contains(u",0:00:03.50,0:00:07.90,"), qPrintable(lines[0])); // 2.5 s later
        QCOMPARE(placement(lines[0]), placement(plain[0]));                            // the same path, later
        const FrameGeometry g = computeFrameGeometry(QRectF(QPointF(0, 0), size), 5);
        const double lowestLane = g.topPadding + (lanesInArea(g.totalLanes, DisplayArea::UpperHalf) - 1) * g.laneHeight;
        for (const AssLine& line : script.lines)
            QVERIFY(line.from.y() <= lowestLane && lowestLane < size.height() / 2.0);
        // 60 % transparent: alpha 0x99 on the fill and on the outline.
        const QString style = assScriptText(script).section(QStringLiteral("\nStyle: "), 1, 1).section(u'\n', 0, 0);
        QVERIFY2(style.contains(u",&H99FFFFFF,&H99FFFFFF,&H99000000,"), qPrintable(style));
    }
};

QTEST_MAIN(TestAssSubtitles)
#include "test_ass_subtitles.moc"
