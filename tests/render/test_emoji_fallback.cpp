// Texts with emoji take their emoji from the colour emoji face, whole: a
// skin-toned hand is one colour glyph, not a plain hand beside a swatch.
#include "render/colour_glyphs.h"
#include "render/comment_font.h"
#include "render/emoji_fallback.h"
#include "render/viewer_settings.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

using namespace lumaflux;

namespace {

// Width of the ink of colour glyphs drawn on a 300 x 200 surface.
int drawnWidth(const ColourGlyphs& found)
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(found.font);
    for (const ColourGlyph& g : found.glyphs)
        painter.drawText(g.origin, g.text);
    painter.end();
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 20) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left + 1;
}

} // namespace

class TestEmojiFallback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emojiComeWholeFromTheColourFace_data();
    void emojiComeWholeFromTheColourFace();
    void otherTextKeepsItsFaces();
    void emojiAtTheBrowsersSize();
    void sequencesAreOnePicture_data();
    void sequencesAreOnePicture();
    void textDefaultEmojiDrawnAsText_data();
    void textDefaultEmojiDrawnAsText();
};

void TestEmojiFallback::initTestCase()
{
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
        QSKIP("the colour emoji face is not installed (fonts-noto-color-emoji)");
}

void TestEmojiFallback::emojiComeWholeFromTheColourFace_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    QTest::newRow("skin tone, chat face") << "Roboto"
                                          << "👍🏻";
    QTest::newRow("skin tone, page face") << "Plus Jakarta Sans"
                                          << "👍🏿";
    QTest::newRow("flag") << "Roboto"
                          << "🇯🇵";
    QTest::newRow("family") << "Roboto"
                            << "👨‍👩‍👧";
}

void TestEmojiFallback::emojiComeWholeFromTheColourFace()
{
    QFETCH(QString, family);
    QFETCH(QString, text);
    QFont font(family);
    font.setPixelSize(13);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.front().rawFont().familyName(), QStringLiteral("Noto Color Emoji"));
    QCOMPARE(runs.front().glyphIndexes().size(), 1); // one glyph for the whole sequence
}

// A face asked for by name that is not installed still falls to a text face,
// and kana, kaomoji and Latin never come from the emoji face.
void TestEmojiFallback::otherTextKeepsItsFaces()
{
    QVERIFY(QFontInfo(QFont(QStringLiteral("A Face Nobody Has"))).family() != QStringLiteral("Noto Color Emoji"));
    QVERIFY(QFontInfo(QFont(QStringLiteral("Noto Sans JP"))).family() != QStringLiteral("Noto Color Emoji"));
    QFont font;
    font.setFamilies({QStringLiteral("Plus Jakarta Sans"), QStringLiteral("Noto Sans JP"),
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    font.setPixelSize(13);
    for (const QString& text : {QStringLiteral("(´・ω・`)"), QStringLiteral("ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!"),
             QStringLiteral("初見です 123 abc"), QStringLiteral("⚠注意⚠")}) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns())
            QVERIFY2(run.rawFont().familyName() != QStringLiteral("Noto Color Emoji") || text.startsWith(u'⚠'),
                qPrintable(text));
    }
}

// Emoji at the size a browser gives them: Chromium draws a 51 px bold "😀"
// with Noto Color Emoji 63.6 px wide (the face's own advance, 1.245 em), its
// picture about 56 px across; Qt by itself gives 53.1.
void TestEmojiFallback::emojiAtTheBrowsersSize()
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(51);
    font.setBold(true);
    for (const QString& emoji : {QStringLiteral("😀"), QStringLiteral("🎉"), QStringLiteral("👍🏻")}) {
        const double width = measureTextWidth(font, emoji);
        QVERIFY2(std::abs(width - 63.6) < 1.2, qPrintable(emoji + u' ' + QString::number(width)));
    }
    QCOMPARE(measureTextWidth(font, QStringLiteral("あ😀あ")), 2 * 51 + measureTextWidth(font, QStringLiteral("😀")));
    const ColourGlyphs found = findColourGlyphs(font, QStringLiteral("😀"), QPointF(100, 120));
    const int drawn = drawnWidth(found);
    QVERIFY2(std::abs(drawn - 56) <= 3, qPrintable(QString::number(drawn)));
}

// Sequences with the emoji selector and U+200D are one picture of one emoji's
// width: the selector is not taken from a text face, which split "🏳️‍🌈" into
// a white flag and a rainbow.
void TestEmojiFallback::sequencesAreOnePicture_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("rainbow flag") << "🏳️‍🌈";
    QTest::newRow("woman raising hand") << "🙋‍♀️";
    QTest::newRow("heart on fire") << "❤️‍🔥";
    QTest::newRow("family") << "👨‍👩‍👧";
    QTest::newRow("skin tone") << "👍🏽";
}

void TestEmojiFallback::sequencesAreOnePicture()
{
    QFETCH(QString, text);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(51);
    font.setBold(true);
    const double width = measureTextWidth(font, text);
    QVERIFY2(std::abs(width - 63.6) < 1.2, qPrintable(QString::number(width)));
    QCOMPARE(findColourGlyphs(font, text, QPointF(0, 60)).glyphs.size(), 1);
    // Drawn, it is one emoji wide.
    const ColourGlyphs found = findColourGlyphs(font, text, QPointF(100, 120));
    const int drawn = drawnWidth(found);
    QVERIFY2(drawn <= 60, qPrintable(QString::number(drawn)));
}

// Characters that are emoji only when asked for with U+FE0F show as text, as
// a browser shows them: "❤" and "☺" from a text face with the outline, "❤️",
// "☕" and "✨" (emoji by default) as colour pictures. Widths as Chromium
// measures them at 51 px bold with the installed faces.
void TestEmojiFallback::textDefaultEmojiDrawnAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<double>("browserWidth");
    QTest::newRow("heart") << QStringLiteral("❤") << false << 42.7;
    QTest::newRow("smiling face") << QStringLiteral("☺") << false << 53.2;
    QTest::newRow("trade mark") << QStringLiteral("™") << false << 38.8;
    QTest::newRow("heart with selector") << QStringLiteral("❤️") << true << 63.6;
    QTest::newRow("hot beverage") << QStringLiteral("☕") << true << 63.6;
    QTest::newRow("sparkles") << QStringLiteral("✨") << true << 63.6;
}

void TestEmojiFallback::textDefaultEmojiDrawnAsText()
{
    QFETCH(QString, text);
    QFETCH(bool, colour);
    QFETCH(double, browserWidth);
    const QFont font = makeCommentFont(parseFontFamilyList(detectStandardCommentFont()), 51);
    QCOMPARE(!findColourGlyphs(font, text, QPointF(0, 60)).empty(), colour);
    QCOMPARE(textPath(font, text, QPointF(0, 60)).isEmpty(), colour);
    const double width = measureTextWidth(font, text);
    QVERIFY2(std::abs(width - browserWidth) < 1.5, qPrintable(QString::number(width)));
}

int main(int argc, char** argv)
{
    preferColourEmojiFallback(); // before the first text, as the program does
    QGuiApplication app(argc, argv);
    TestEmojiFallback test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_emoji_fallback.moc"
