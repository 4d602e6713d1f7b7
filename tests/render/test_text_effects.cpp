// The text effects' values at given times, the id hash, and where the effects
// put comments on the surface.
#include "render/comment_pass.h"
#include "render_test_support.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <numbers>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// Bounding box of the clearly painted pixels.
QRect inkBounds(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pixels of clearly coloured ink: emoji pictures have them, white text with a
// black outline has none.
int colouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int spread = std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
            if (qAlpha(p) > 200 && spread > 50)
                ++count;
        }
    return count;
}

// One frame of a store at time t with an effect, drawn on a transparent 850 x 478 surface.
QImage frameWith(
    CommentStore& store, TextEffect effect, double t, CommentPainter::Mode mode = CommentPainter::Mode::Direct)
{
    CommentPass pass;
    pass.painter().setMode(mode);
    return passFrame(pass, store, effect, t, Qt::transparent);
}

} // namespace

class TextEffectsTest : public QObject {
    Q_OBJECT

private slots:
    void hashes()
    {
        QCOMPARE(hashString(u""), 0);
        QCOMPARE(hashString(u"a"), 97);
        QCOMPARE(hashString(u"abc"), 96354);
        QCOMPARE(hashString(u"あ"), 0x3042);
        // Wraps to a signed 32-bit value.
        QCOMPARE(hashString(u"aaaaaaaaaaaaaaaaaaaa"), int32_t(uint32_t(0) + [] {
            uint32_t h = 0;
            for (int i = 0; i < 20; ++i)
                h = 31u * h + 97u;
            return h;
        }()));
        QCOMPARE(hashMagnitude(INT32_MIN), int64_t(2147483648));

        CommentStore store;
        fillStore(store, {{0, "x", {}, "42", true}, {0, "x", {}, "-5", true}, {0, "x", {}, "42"}});
        QCOMPARE(idText(store.comments()[0].id), QStringLiteral("42"));
        QCOMPARE(idText(store.comments()[1].id), QStringLiteral("-5"));
        QCOMPARE(idText(CommentValue::number(1e21)), QStringLiteral("1e+21"));
        QCOMPARE(glitchKey(QStringLiteral("42"), 3 * 70 + 5), QStringLiteral("42_3"));
    }

    void effectNames()
    {
        const QStringList names{"none", "rainbow", "typewriter", "bounce", "rotate", "shake", "pulse", "wave", "blink",
            "glitch", "neon", "zoomin", "fadein", "allaround", "allaround360"};
        for (const QString& name : names)
            QCOMPARE(textEffectName(textEffectFromName(name)), name);
        QCOMPARE(textEffectFromName(u"sparkle"), TextEffect::None);
    }

    void typewriter()
    {
        QCOMPARE(typewriterLength(10, 0, 4000), 1);
        QCOMPARE(typewriterLength(10, 1000, 4000), 3);
        QCOMPARE(typewriterLength(10, 2666, 4000), 9);
        QCOMPARE(typewriterLength(10, 2667, 4000), 10);
        QCOMPARE(typewriterLength(10, 4000, 4000), 10);
        QCOMPARE(typewriterLength(0, 1000, 4000), 0);
    }

    void flyIn()
    {
        const FlyInTarget t{QRectF(0, 0, 850, 478), 100, 38, 2, 42};
        const QPointF target(375, 38 + 84);
        // |INT32_MIN| mod 4 = 0: from the left, 100 px beyond the text's width.
        QCOMPARE(allAroundPosition(t, INT32_MIN, 0, 6000), QPointF(-200, target.y()));
        QCOMPARE(allAroundPosition(t, -7, 0, 6000), QPointF(target.x(), 478 + 100)); // 7 mod 4 = 3: below
        QCOMPARE(allAroundPosition(t, 1, 0, 6000), QPointF(950, target.y()));
        QCOMPARE(allAroundPosition(t, 2, 0, 6000), QPointF(target.x(), -100));
        // 800 ms approach for 6000 ms; halfway the ease-out has covered 87.5 %.
        const QPointF half = allAroundPosition(t, 1, 400, 6000);
        QVERIFY(qFuzzyCompare(half.x(), 950 + (375 - 950) * 0.875));
        QCOMPARE(allAroundPosition(t, 1, 800, 6000), target);
        QVERIFY(allAroundPosition(t, 1, 399, 1000) != target); // 400 ms for 1000 ms
        QCOMPARE(allAroundPosition(t, 1, 400, 1000), target);

        // 360: INT32_MIN gives 128 degrees, -7 gives 7 degrees, on a radius of 850 * 0.75 + 150.
        const double radius = 850 * 0.75 + 150;
        const QPointF s128 = allAround360Position(t, INT32_MIN, 0, 1000);
        QVERIFY(qFuzzyCompare(s128.x(), target.x() + std::cos(128 * kDegree) * radius));
        QVERIFY(qFuzzyCompare(s128.y(), target.y() + std::sin(128 * kDegree) * radius));
        const QPointF s7 = allAround360Position(t, -7, 0, 1000);
        QVERIFY(qFuzzyCompare(s7.y(), target.y() + std::sin(7 * kDegree) * radius));
        QVERIFY(allAround360Position(t, -7, 449, 1000) != target); // 450 ms for 1000 ms
        QCOMPARE(allAround360Position(t, -7, 450, 1000), target);
    }

    void transformsAndAlpha()
    {
        QCOMPARE(rotateAngle(250) / kDegree, 22.5);
        QCOMPARE(rotateAngle(500) / kDegree, 180.0);
        QCOMPARE(rotateAngle(1000), 0.0);
        QCOMPARE(rotateAngle(1799), 0.0);
        QCOMPARE(rotateAngle(1800), 0.0);
        QCOMPARE(rotateAngle(2050) / kDegree, 22.5);

        QCOMPARE(pulseScale(0), 1.0);
        QVERIFY(qFuzzyCompare(pulseScale(120 * std::numbers::pi / 2), 1.15));
        QCOMPARE(zoomInScale(0), 0.4);
        QCOMPARE(zoomInScale(200), 0.7);
        QCOMPARE(zoomInScale(400), 1.0);
        QCOMPARE(zoomInScale(900), 1.0);

        QCOMPARE(blinkAlpha(0), 1.0);
        QCOMPARE(blinkAlpha(149), 1.0);
        QCOMPARE(blinkAlpha(150), 0.15);
        QCOMPARE(blinkAlpha(299), 0.15);
        QCOMPARE(blinkAlpha(300), 1.0);
        QCOMPARE(fadeInAlpha(0), 0.0);
        QCOMPARE(fadeInAlpha(200), 0.5);
        QCOMPARE(fadeInAlpha(400), 1.0);
        QCOMPARE(fadeInAlpha(1000), 1.0);

        QCOMPARE(neonBlur(0, 1), 10.0);
        QCOMPARE(neonBlur(90 * std::numbers::pi / 2, 1), 20.0);
        QVERIFY(std::abs(neonBlur(90 * 3 * std::numbers::pi / 2, 1)) < 1e-9);
        QCOMPARE(neonBlur(0, 1280 / 850.0), 10 * 1280 / 850.0);

        QCOMPARE(rainbowHue(0), 0.0);
        QCOMPARE(rainbowHue(3), 1.0);
        QVERIFY(qFuzzyCompare(rainbowHue(1079.99), 359.99666666666667));
        QCOMPARE(rainbowHue(1080), 0.0);

        // Shake uses the signed hash as radians.
        const QPointF shake = shakeOffset(-7, 100, 2);
        QCOMPARE(shake, QPointF(std::sin(100 * 0.05 - 7) * 8, std::cos(100 * 0.07 - 7) * 6));
        QCOMPARE(waveOffsetY(0, 0, 1), 0.0);
        QCOMPARE(waveOffsetY(120 * std::numbers::pi / 2, 0, 1), 8.0);
        for (double e : {0.0, 50.0, 300.0, 777.0})
            for (int i = 0; i < 5; ++i)
                QVERIFY(bounceOffsetY(e, i, 1) <= 0);
        QCOMPARE(bounceOffsetY(150 * std::numbers::pi / 2, 0, 1), -18.0);
    }

    void glitchOffsets()
    {
        QCOMPARE(glitchOffsetFromHash(INT32_MIN, 1), QPointF(-3, -3));
        QCOMPARE(glitchOffsetFromHash(0, 2), QPointF(-10, -6));
        QCOMPARE(glitchOffset(QStringLiteral("42"), 0, 1), glitchOffset(QStringLiteral("42"), 69, 1));
        // Steps 0 and 1 of "42" hash differently.
        QVERIFY(hashString(glitchKey(QStringLiteral("42"), 69)) != hashString(glitchKey(QStringLiteral("42"), 70)));
    }

    // The glitch moves the drawn comment by exactly its offsets.
    void glitchMovesTheDrawing()
    {
        CommentStore store;
        fillStore(store, {{0, "Glitch", {"ue"}, "7"}});
        const double t = 1000;
        const QRect plain = inkBounds(frameWith(store, TextEffect::None, t));
        const QRect jittered = inkBounds(frameWith(store, TextEffect::Glitch, t));
        const QPointF offset = glitchOffset(QStringLiteral("7"), t, 1);
        QCOMPARE(jittered.topLeft() - plain.topLeft(), offset.toPoint());
        QCOMPARE(jittered.size(), plain.size());
    }

    void rotateTurnsAboutTheCentre()
    {
        CommentStore store;
        fillStore(store, {{0, "ROTATE", {"ue"}}});
        const QRect upright = inkBounds(frameWith(store, TextEffect::Rotate, 1200));
        const QRect half = inkBounds(frameWith(store, TextEffect::Rotate, 500)); // 180 degrees
        const QRect quarter = inkBounds(frameWith(store, TextEffect::Rotate, 360));
        QCOMPARE(half.size(), upright.size());
        QVERIFY(std::abs(half.center().x() - upright.center().x()) <= 1);
        QVERIFY(quarter.height() > upright.height() * 2); // standing on its end, roughly
    }

    void fixedCommentsFlyToScrollingLanes()
    {
        CommentStore store;
        fillStore(store, {{0, "shita", {"shita"}}});
        const QRect ink = inkBounds(frameWith(store, TextEffect::AllAround, 2000));
        // Lane 0's baseline is 38 px from the top: the comment rests there.
        QVERIFY(ink.bottom() < 50);
        QVERIFY(std::abs(ink.center().x() - 425) <= 2);
    }

    void zoomAndFadeChangeTheDrawing()
    {
        CommentStore store;
        fillStore(store, {{0, "ZOOM", {"ue"}}});
        const QRect start = inkBounds(frameWith(store, TextEffect::ZoomIn, 0));
        const QRect full = inkBounds(frameWith(store, TextEffect::ZoomIn, 500));
        QVERIFY(std::abs(start.width() - full.width() * 0.4) <= 3);
        QVERIFY(std::abs(start.bottom() - full.bottom()) <= 2); // scaled about the baseline
        const QImage faded = frameWith(store, TextEffect::FadeIn, 200);
        const QImage solid = frameWith(store, TextEffect::None, 200);
        int maxFaded = 0, maxSolid = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 850; ++x) {
                maxFaded = std::max(maxFaded, qAlpha(faded.pixel(x, y)));
                maxSolid = std::max(maxSolid, qAlpha(solid.pixel(x, y)));
            }
        QCOMPARE(maxSolid, 255);
        // Half alpha for the outline and again for the fill over its inner half.
        QVERIFY2(std::abs(maxFaded - 191) <= 1, qPrintable(QString::number(maxFaded)));
    }

    // An emoji of several code units moves and appears whole under the
    // character effects: the comment under them is as wide as the same comment
    // drawn still, and holds as much of the emoji's colours (a split emoji
    // showed replacement marks, nothing, or pieces side by side).
    void emojiStayWholeUnderCharacterEffects_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<TextEffect>("effect");
        QTest::addColumn<double>("t");
        const QList<std::pair<const char*, TextEffect>> effects = {
            {"wave", TextEffect::Wave}, {"bounce", TextEffect::Bounce}, {"typewriter", TextEffect::Typewriter}};
        // At 100 ms the typewriter shows one code unit of a short body, at
        // 1800 ms two of "a👍🏻b": both inside the emoji.
        for (const auto& [name, effect] : effects) {
            QTest::addRow("skin tone, %s", name) << "👍🏻" << effect << 100.0;
            QTest::addRow("family, %s", name) << "👨‍👩‍👧" << effect << 100.0;
            QTest::addRow("flag, %s", name) << "🇯🇵" << effect << 100.0;
            QTest::addRow("heart with selector, %s", name) << "❤️" << effect << 100.0;
            QTest::addRow("between letters, %s", name) << "a👍🏻b" << effect << 1800.0;
        }
    }

    void emojiStayWholeUnderCharacterEffects()
    {
        if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
            QSKIP("the colour emoji face is not installed (fonts-noto-color-emoji)");
        QFETCH(QString, body);
        QFETCH(TextEffect, effect);
        QFETCH(double, t);
        CommentStore store;
        fillStore(store, {{0, body, {"ue"}}});
        const bool cutShort = effect == TextEffect::Typewriter && body.startsWith(u'a');
        for (const auto mode : {CommentPainter::Mode::Direct, CommentPainter::Mode::Cached}) {
            const QImage still = frameWith(store, TextEffect::None, t, mode);
            const QImage moved = frameWith(store, effect, t, mode);
            const int stillWidth = inkBounds(still).width();
            const int movedWidth = inkBounds(moved).width();
            if (!cutShort) // the typewriter leaves out the last "b"
                QVERIFY2(std::abs(movedWidth - stillWidth) <= 3,
                    qPrintable(QStringLiteral("%1 px wide, %2 when still").arg(movedWidth).arg(stillWidth)));
            // The family is drawn in greys by the installed face.
            const int expected = colouredPixels(still);
            if (body == QStringLiteral("👨‍👩‍👧"))
                continue;
            QVERIFY2(expected > 200, qPrintable(QString::number(expected)));
            const int shown = colouredPixels(moved);
            QVERIFY2(shown > expected * 0.7 && shown < expected * 1.3,
                qPrintable(QStringLiteral("%1 coloured pixels, %2 when still").arg(shown).arg(expected)));
        }
    }

    void waveMovesCharactersApart()
    {
        CommentStore store;
        fillStore(store, {{0, "IIIIIIII", {"ue"}}});
        const QImage wave = frameWith(store, TextEffect::Wave, 300);
        const QRect plain = inkBounds(frameWith(store, TextEffect::None, 300));
        const QRect waved = inkBounds(wave);
        // The characters ride at different heights: the ink is taller than the text.
        QVERIFY(waved.height() > plain.height() + 4);
        QVERIFY(std::abs(waved.left() - plain.left()) <= 1);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TextEffectsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_text_effects.moc"
