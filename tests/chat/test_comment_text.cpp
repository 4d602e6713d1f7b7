// Comment text as the chat and the title screen show it: emoji sequences
// found and shaped whole from the colour face, wrapping at word boundaries,
// the first line after a name, and plain text.
#include "chat/comment_text_layout.h"
#include "emoji/emoji_sequences.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTest>

using namespace lumaflux;

class TestCommentText : public QObject {
    Q_OBJECT
private slots:
    void emojiSequencesAreFound_data();
    void emojiSequencesAreFound();
    void sequencesAreShapedWholeFromTheColourFace_data();
    void sequencesAreShapedWholeFromTheColourFace();
    void emojiAreAsWideAsInABrowser();
    void linesBreakBetweenWords_data();
    void linesBreakBetweenWords();
    void linesKeepOneStepWhateverTheirFaces();
    void theFirstLineFollowsAName_data();
    void theFirstLineFollowsAName();
    void textIsShownAsItStands();
};

static QFont chatFont()
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(13);
    return font;
}

// The text of each line, as laid out.
static QStringList lineTexts(const CommentTextLayout& layout)
{
    QStringList lines;
    const QTextLayout& text = layout.textLayout();
    for (int i = 0; i < text.lineCount(); ++i)
        lines << text.text().mid(text.lineAt(i).textStart(), text.lineAt(i).textLength());
    return lines;
}

void TestCommentText::emojiSequencesAreFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<TextSpan>>("spans");
    using Spans = QList<TextSpan>;
    QTest::newRow("rainbow flag") << QStringLiteral("🏳️‍🌈") << Spans{{0, 6}};
    QTest::newRow("woman raising hand") << QStringLiteral("🙋‍♀️") << Spans{{0, 5}};
    QTest::newRow("family") << QStringLiteral("👨‍👩‍👧") << Spans{{0, 8}};
    QTest::newRow("skin tone") << QStringLiteral("👍🏻") << Spans{{0, 4}};
    QTest::newRow("flag") << QStringLiteral("🇯🇵") << Spans{{0, 4}};
    QTest::newRow("keycap") << QStringLiteral("#️⃣") << Spans{{0, 3}};
    QTest::newRow("heart with selector") << QStringLiteral("❤️") << Spans{{0, 2}};
    QTest::newRow("England, tag characters") << QStringLiteral("🏴󠁧󠁢󠁥󠁮󠁧󠁿") << Spans{{0, 14}};
    QTest::newRow("in Japanese") << QStringLiteral("虹🏳️‍🌈と👍🏽です") << Spans{{1, 6}, {8, 4}};
    QTest::newRow("single emoji, by fallback") << QStringLiteral("😀🌈") << Spans{};
    QTest::newRow("heart and venus as text") << QStringLiteral("❤♀") << Spans{};
    QTest::newRow("text selector") << QStringLiteral("☺︎") << Spans{};
    QTest::newRow("kaomoji") << QStringLiteral("(´・ω・`)ｷﾀ━━(ﾟ∀ﾟ)━━!!") << Spans{};
    QTest::newRow("Devanagari joiner") << QStringLiteral("क्‍ष") << Spans{};
    QTest::newRow("digits") << QStringLiteral("8888 #1") << Spans{};
    QTest::newRow("with a mark the colour face lacks") << QStringLiteral("👍\u0301\ufe0f") << Spans{};
}

void TestCommentText::emojiSequencesAreFound()
{
    QFETCH(QString, text);
    QFETCH(QList<TextSpan>, spans);
    if (colourEmojiFace().isEmpty())
        QSKIP("no colour emoji face is installed (fonts-noto-color-emoji)");
    QCOMPARE(emojiSequences(text), spans);
}

void TestCommentText::sequencesAreShapedWholeFromTheColourFace_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    QTest::newRow("rainbow flag, chat face") << "Roboto" << QStringLiteral("🏳️‍🌈");
    QTest::newRow("woman raising hand, chat face") << "Roboto" << QStringLiteral("🙋‍♀️");
    QTest::newRow("transgender flag, page face") << "Plus Jakarta Sans" << QStringLiteral("🏳️‍⚧️");
    QTest::newRow("pirate flag, page face") << "Plus Jakarta Sans" << QStringLiteral("🏴‍☠️");
    QTest::newRow("heart with selector") << "Roboto" << QStringLiteral("❤️");
    QTest::newRow("woman technologist, skin tone") << "Roboto" << QStringLiteral("👩🏽‍💻");
}

// Each sequence is one glyph of the colour face, as wide as a single emoji.
void TestCommentText::sequencesAreShapedWholeFromTheColourFace()
{
    QFETCH(QString, family);
    QFETCH(QString, text);
    if (colourEmojiFace().isEmpty())
        QSKIP("no colour emoji face is installed (fonts-noto-color-emoji)");
    QFont font(family);
    font.setPixelSize(13);
    CommentTextLayout layout;
    layout.setText(text, font);
    const CommentTextShape shape = layout.layOut(300, 0, 0);
    const QList<QGlyphRun> runs = layout.textLayout().glyphRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.front().rawFont().familyName(), colourEmojiFace());
    QCOMPARE(runs.front().glyphIndexes().size(), 1);

    CommentTextLayout single;
    single.setText(QStringLiteral("🌈"), font);
    QVERIFY(qAbs(shape.widest - single.layOut(300, 0, 0).widest) < 1);
}

// Emoji beside 13 px letters take a browser's 1.245 em (16.2 px), single ones
// and sequences alike, not the sixth less Qt gives the colour face; letters
// and text-default symbols keep their faces' widths.
void TestCommentText::emojiAreAsWideAsInABrowser()
{
    if (colourEmojiFace().isEmpty())
        QSKIP("no colour emoji face is installed (fonts-noto-color-emoji)");
    const auto width = [](const QString& text) {
        CommentTextLayout layout;
        layout.setText(text, chatFont());
        return layout.layOut(0, 0, 0).widest;
    };
    for (const QString& emoji :
        {QStringLiteral("😀"), QStringLiteral("✨"), QStringLiteral("👍🏽"), QStringLiteral("🏳️‍🌈")})
        QVERIFY2(qAbs(width(emoji) - 16.2) < 1, qPrintable(emoji + u' ' + QString::number(width(emoji))));
    QCOMPARE(width(QStringLiteral("abc")), QFontMetricsF(chatFont()).horizontalAdvance(QStringLiteral("abc")));
    QVERIFY(colourEmojiFormats(QStringLiteral("❤ 8888 ｷﾀ━(ﾟ∀ﾟ)━!"), 13).isEmpty());
}

// Wrapping breaks between words; only a word longer than the line breaks
// inside, and Japanese may break between characters but not inside a number.
void TestCommentText::linesBreakBetweenWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fitting"); // the line is this text's width
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("English") << QStringLiteral("hello world") << QStringLiteral("hello wor")
                             << QStringList{"hello ", "world"};
    QTest::newRow("a sentence") << QStringLiteral("the quick brown fox jumps over")
                                << QStringLiteral("the quick brown ju")
                                << QStringList{"the quick brown ", "fox jumps over"};
    QTest::newRow("a number in Japanese") << QStringLiteral("コメント番号 28 です") << QStringLiteral("コメント番号 2")
                                          << QStringList{"コメント番号 ", "28 です"};
    QTest::newRow("a word longer than the line")
        << QStringLiteral("abcdefghij klm") << QStringLiteral("abcdef") << QStringList{"abcdef", "ghij ", "klm"};
    QTest::newRow("line breaks and spaces") << QStringLiteral("a   b\nc") << QStringLiteral("a   b c d")
                                            << QStringList{QStringLiteral("a   b") + QChar::LineSeparator, "c"};
}

void TestCommentText::linesBreakBetweenWords()
{
    QFETCH(QString, text);
    QFETCH(QString, fitting);
    QFETCH(QStringList, lines);
    CommentTextLayout layout;
    layout.setText(text, chatFont());
    const double width = QFontMetricsF(chatFont()).horizontalAdvance(fitting) + 0.5;
    const CommentTextShape shape = layout.layOut(width, 0, 13 * 1.45);
    QCOMPARE(lineTexts(layout), lines);
    QCOMPARE(shape.lineCount, lines.size());
    QVERIFY(qAbs(shape.height - lines.size() * 13 * 1.45) < 1e-9);
}

// Kanji and emoji come from faces taller than the chat face: their lines keep
// the same step from baseline to baseline all the same.
void TestCommentText::linesKeepOneStepWhateverTheirFaces()
{
    CommentTextLayout layout;
    layout.setText(QStringLiteral("hello\nコメント番号\n🏳️‍🌈 👨‍👩‍👧\nworld"), chatFont());
    const double step = 13 * 1.45;
    layout.layOut(300, 0, step);
    const QTextLayout& text = layout.textLayout();
    QCOMPARE(text.lineCount(), 4);
    const double firstBaseline = text.lineAt(0).y() + text.lineAt(0).ascent();
    QVERIFY(qAbs(firstBaseline - QFontMetricsF(chatFont()).ascent()) < 0.05);
    for (int i = 1; i < text.lineCount(); ++i)
        QVERIFY2(qAbs(text.lineAt(i).y() + text.lineAt(i).ascent() - (firstBaseline + i * step)) < 0.05,
            qPrintable(QString::number(i)));
}

// The body's first line starts after the name; a first word that does not
// fit there but fits a line of its own starts on the next line instead of
// breaking; one longer than any line breaks after the name.
void TestCommentText::theFirstLineFollowsAName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("indent");
    QTest::addColumn<bool>("startsBelow");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("room for the first word")
        << QStringLiteral("hi there, how is everyone doing") << 100.0 << false << QString();
    QTest::newRow("the first word moves down")
        << QStringLiteral("supercalifragilistic") << 100.0 << true << QStringLiteral("supercalifragilistic");
    QTest::newRow("a word longer than any line")
        << QStringLiteral("supercalifragilisticexpialidociousness") << 100.0 << false << QString();
    QTest::newRow("no room at all") << QStringLiteral("hi") << 200.0 << true << QStringLiteral("hi");
}

void TestCommentText::theFirstLineFollowsAName()
{
    QFETCH(QString, text);
    QFETCH(double, indent);
    QFETCH(bool, startsBelow);
    QFETCH(QString, firstLine);
    const double width = 200;
    const double lineHeight = 13 * 1.45;
    CommentTextLayout layout;
    layout.setText(text, chatFont());
    const CommentTextShape shape = layout.layOut(width, indent, lineHeight);
    QCOMPARE(shape.startsBelow, startsBelow);
    const QTextLine first = layout.textLayout().lineAt(0);
    QCOMPARE(first.x(), startsBelow ? 0.0 : indent);
    const double baseline = first.y() + first.ascent() - QFontMetricsF(chatFont()).ascent();
    QVERIFY(qAbs(baseline - (startsBelow ? lineHeight : 0.0)) < 0.05); // positions in 1/64 px
    if (!firstLine.isEmpty())
        QCOMPARE(lineTexts(layout).front(), firstLine);
    else if (!startsBelow && shape.lineCount > 1 && text.contains(u' '))
        QVERIFY(lineTexts(layout).front().endsWith(u' ')); // between words
    QVERIFY(first.naturalTextWidth() <= width - first.x() + 0.5);
    QCOMPARE(shape.height, (shape.lineCount + (startsBelow ? 1 : 0)) * lineHeight);
}

// Markup is text like any other: nothing is interpreted.
void TestCommentText::textIsShownAsItStands()
{
    const QString markup = QStringLiteral("<b>太字</b> &lt; <img src=\"x.png\">");
    CommentTextLayout layout;
    layout.setText(markup, chatFont());
    const CommentTextShape shape = layout.layOut(0, 0, 0); // no wrapping
    QCOMPARE(layout.textLayout().text(), markup);
    QVERIFY(qAbs(shape.widest - QFontMetricsF(chatFont()).horizontalAdvance(markup)) < 1);
    QCOMPARE(shape.lastLineEnd, shape.widest);
}

QTEST_MAIN(TestCommentText)
#include "test_comment_text.moc"
