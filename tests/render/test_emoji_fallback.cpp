// Texts with emoji take their emoji from the colour emoji face, whole: a
// skin-toned hand is one colour glyph, not a plain hand beside a swatch.
#include "emoji_fallback.h"

#include <QGuiApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

using namespace lumaflux;

class TestEmojiFallback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emojiComeWholeFromTheColourFace_data();
    void emojiComeWholeFromTheColourFace();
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
    QTest::newRow("skin tone, chat face") << "Roboto" << "👍🏻";
    QTest::newRow("skin tone, page face") << "Plus Jakarta Sans" << "👍🏿";
    QTest::newRow("flag") << "Roboto" << "🇯🇵";
    QTest::newRow("family") << "Roboto" << "👨‍👩‍👧";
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

int main(int argc, char** argv)
{
    preferColourEmojiFallback(); // before the first text, as the program does
    QGuiApplication app(argc, argv);
    TestEmojiFallback test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_emoji_fallback.moc"
