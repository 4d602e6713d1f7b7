// Outlining comments that hold emoji never asks the colour emoji face for
// glyph outlines: doing so spoils that face for every later text of the
// program (emoji vanish or come out cut, also in the window's own views).
#include "render/colour_glyphs.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace lumaflux;

namespace {

// "🎉" as any view of the program draws it with Qt.
QImage partyPopper()
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(40);
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(4, 46), QStringLiteral("🎉"));
    return image;
}

int colouredPixels(const QImage& image)
{
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            coloured += qAlpha(p) > 128 && (std::abs(qRed(p) - qBlue(p)) > 40 || std::abs(qGreen(p) - qBlue(p)) > 40);
        }
    return coloured;
}

} // namespace

class TestColourFaces : public QObject {
    Q_OBJECT
private slots:
    void outliningEmojiLeavesTheColourFaceWhole()
    {
        if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
            QSKIP("the colour emoji face is not installed (fonts-noto-color-emoji)");
        const QImage before = partyPopper();
        QVERIFY(colouredPixels(before) > 200);

        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPixelSize(51);
        font.setBold(true);
        // A skin tone Qt gives as a plain hand and a colour swatch, bare symbols
        // that only the colour face holds, sequences, flags and keycaps.
        const struct {
            QString text;
            bool hasColour;
        } texts[] = {{u"👍🏻いいね"_qs, true}, {u"❤"_qs, false}, {u"8888👏🏽✨"_qs, true},
            {u"👨‍👩‍👧"_qs, true}, {u"🇯🇵がんばれ"_qs, true}, {u"1️⃣"_qs, true},
            {u"(´・ω・`)☕️"_qs, true}, {u"🫶🏾🧑🏿‍💻"_qs, true}};
        QStringList wrong;
        for (const auto& [text, hasColour] : texts) {
            const QPainterPath path = textPath(font, text, QPointF(0, 60));
            if (findColourGlyphs(font, text, QPointF(0, 60)).empty() == hasColour || measureTextWidth(font, text) <= 0
                || (!hasColour && path.isEmpty()))
                wrong << text;
        }

        const QImage after = partyPopper();
        QCOMPARE(colouredPixels(after), colouredPixels(before));
        QCOMPARE(after, before);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestColourFaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_colour_faces.moc"
