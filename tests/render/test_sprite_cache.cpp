// The sprite cache: least-recently-used eviction within its byte budget, and
// cached drawing held within a small tolerance of direct glyph-path drawing.
#include "render/comment_pass.h"
#include "render_test_support.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include <limits>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

Sprite spriteOfBytes(int width)
{
    Sprite s;
    s.image = QImage(width, 1, QImage::Format_ARGB32_Premultiplied); // 4 bytes a pixel
    return s;
}

SpriteKey keyFor(const QString& text)
{
    SpriteKey key;
    key.text = text;
    return key;
}

CommentPaint paintFor(const QString& text, OutlineStyle style, QColor color = QColor("#ff7575"))
{
    const double scale = 1280 / 850.0;
    CommentPaint paint;
    paint.text = text;
    paint.fontSize = 51;
    paint.font = makeCommentFont(parseFontFamilyList(QStringLiteral("'Noto Sans CJK JP', sans-serif")), 51);
    paint.look = resolveTextLook(style, color, 8, scale);
    paint.scaleRatio = scale;
    paint.origin = QPointF(40, 120);
    paint.textWidth = QFontMetricsF(paint.font).horizontalAdvance(text);
    return paint;
}

QImage render(const CommentPaint& paint, CommentPainter::Mode mode)
{
    QImage image(520, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 60, 90));
    QPainter painter(&image);
    CommentPainter painterWithCache(mode);
    // Exact sprites only: how long making them takes on a busy machine must not
    // decide what is compared.
    painterWithCache.setBuildBudgetMs(std::numeric_limits<double>::infinity());
    painterWithCache.draw(painter, paint);
    return image;
}

} // namespace

class SpriteCacheTest : public QObject {
    Q_OBJECT

private slots:
    void leastRecentlyUsedWithinBudget()
    {
        const size_t overhead = [] { // entry and coverage bits of a 100-pixel sprite
            SpriteCache probe;
            probe.insert(keyFor("x"), spriteOfBytes(100));
            return probe.bytes() - 400;
        }();
        SpriteCache cache(3 * (400 + overhead));
        cache.insert(keyFor("a"), spriteOfBytes(100));
        cache.insert(keyFor("b"), spriteOfBytes(100));
        cache.insert(keyFor("c"), spriteOfBytes(100));
        QCOMPARE(cache.count(), size_t(3));
        QVERIFY(cache.find(keyFor("a"))); // a becomes the most recent
        cache.insert(keyFor("d"), spriteOfBytes(100));
        QVERIFY(!cache.find(keyFor("b")));
        QVERIFY(cache.find(keyFor("a")) && cache.find(keyFor("c")) && cache.find(keyFor("d")));
        QVERIFY(cache.bytes() <= cache.byteBudget());
        // One sprite larger than the budget still stays until the next insert.
        cache.insert(keyFor("huge"), spriteOfBytes(10000));
        QCOMPARE(cache.count(), size_t(1));
        QVERIFY(cache.find(keyFor("huge")));
        cache.setByteBudget(0);
        QCOMPARE(cache.count(), size_t(1));
        cache.clear();
        QCOMPARE(cache.bytes(), size_t(0));
        // A sprite's part (a glow's dark share) is kept with it and counted.
        Sprite withPart = spriteOfBytes(100);
        withPart.part = std::make_shared<const Sprite>(spriteOfBytes(50));
        cache.insert(keyFor("a"), withPart);
        QCOMPARE(cache.bytes(), size_t(400 + overhead + 200));
    }

    // Past the budget, what the last frames drew stays (up to the ceiling); once
    // left undrawn, it goes at a frame's start.
    void theScreensSpritesStayPastTheBudget()
    {
        const size_t one = [] {
            SpriteCache probe;
            probe.insert(keyFor("x"), spriteOfBytes(100));
            return probe.bytes();
        }();
        SpriteCache cache(2 * one);
        cache.setWorkingSetCeiling(4 * one);
        QCOMPARE(cache.byteLimit(), 4 * one);
        for (const char* name : {"a", "b", "c"})
            cache.insert(keyFor(name), spriteOfBytes(100));
        QCOMPARE(cache.count(), size_t(3)); // past the budget: all drawn in this frame
        cache.nextFrame();
        cache.insert(keyFor("d"), spriteOfBytes(100));
        cache.insert(keyFor("e"), spriteOfBytes(100)); // past the ceiling: the least recent goes
        QCOMPARE(cache.count(), size_t(4));
        QVERIFY(!cache.contains(keyFor("a")));
        // Frames 2 to kWorkingSetFrames - 1 draw d and e only; b and c were drawn in frame 0.
        for (uint64_t frame = 2; frame < SpriteCache::kWorkingSetFrames; ++frame) {
            cache.nextFrame();
            QVERIFY(cache.find(keyFor("d")) && cache.find(keyFor("e")));
        }
        QCOMPARE(cache.count(), size_t(4));
        cache.nextFrame();
        QCOMPARE(cache.count(), size_t(2));
        QVERIFY(cache.contains(keyFor("d")) && cache.contains(keyFor("e")));
        QVERIFY(cache.bytes() <= cache.byteBudget());
    }

    void keysTellLooksApart()
    {
        SpriteKey a = keyFor("w");
        SpriteKey b = a;
        b.look.outlineWidth = 2;
        QVERIFY(!(a == b));
        SpriteKey c = a;
        c.kind = SpriteKind::BelowFill;
        QVERIFY(!(a == c));
        QVERIFY(SpriteKeyHash{}(a) == SpriteKeyHash{}(keyFor("w")));
    }

    // At whole-pixel positions a sprite reproduces direct drawing.
    void cachedMatchesDirect_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("text");
        const char* styles[] = {"normal", "glow", "double", "shadow"};
        const char* variants[] = {"plain", "faded", "per-character", "rainbow", "neon"};
        for (int s = 0; s < 4; ++s)
            for (int v = 0; v < 5; ++v)
                QTest::addRow("%s %s", styles[s], variants[v]) << s << v << QStringLiteral("弾幕 Wave!");
        // Colour emoji in their own colours over every fill, masks included.
        for (int v : {0, 3, 4})
            QTest::addRow("emoji %s", variants[v]) << 0 << v << QStringLiteral("祝🎉👍🏻🇯🇵");
    }
    void cachedMatchesDirect()
    {
        QFETCH(int, style);
        QFETCH(int, variant);
        QFETCH(QString, text);
        CommentPaint paint = paintFor(text, OutlineStyle(style));
        switch (variant) {
        case 1: paint.opacity = 0.15; break;
        case 2: {
            paint.look.secondOutline = false;
            int x = 40;
            for (QChar ch : paint.text) {
                paint.chars.push_back({QString(ch), QPointF(x, 120 + (x % 7))});
                x += 36;
            }
            break;
        }
        case 3:
            paint.rainbow = true;
            paint.rainbowHue = 77;
            break;
        case 4:
            paint.neon = true;
            paint.look.shadow = ShadowSpec{paint.look.fillColor, 10 * paint.scaleRatio, 0, 0}; // on a level
            break;
        }
        const QImage direct = render(paint, CommentPainter::Mode::Direct);
        const QImage cached = render(paint, CommentPainter::Mode::Cached);
        // Neon's masks included: anti-aliased as the direct drawing is.
        const double share = differingShare(direct, cached, 8);
        const double allowed = 0.002;
        if (qEnvironmentVariableIsSet("LUMAFLUX_SAVE_LOOKS")) {
            direct.save(QStringLiteral("/tmp/look-%1-%2-direct.png").arg(style).arg(variant));
            cached.save(QStringLiteral("/tmp/look-%1-%2-cached.png").arg(style).arg(variant));
        }
        QVERIFY2(share < allowed, qPrintable(QString::number(share)));
    }

    // The neon glow swells with its blur, not in steps: from one frame to the
    // next the drawn glow changes about as much as the exact glow does, and it
    // stays close to the exact glow, for the single and the "double" outline.
    void neonGlowFollowsTheBlur_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("normal") << int(OutlineStyle::Normal);
        QTest::newRow("double") << int(OutlineStyle::Double);
    }
    void neonGlowFollowsTheBlur()
    {
        QFETCH(int, style);
        double farthest = 0, largestStep = 0, largestExactStep = 0;
        QImage lastDirect, lastCached;
        for (double units = 0; units <= 20; units += 0.5) {
            CommentPaint paint = paintFor(QStringLiteral("弾幕 Wave!"), OutlineStyle(style));
            paint.neon = true;
            paint.look.shadow = ShadowSpec{paint.look.fillColor, units * paint.scaleRatio, 0, 0};
            const QImage direct = render(paint, CommentPainter::Mode::Direct);
            const QImage cached = render(paint, CommentPainter::Mode::Cached);
            farthest = std::max(farthest, differingShare(direct, cached, 24));
            if (!lastDirect.isNull()) {
                largestExactStep = std::max(largestExactStep, meanDifference(direct, lastDirect));
                largestStep = std::max(largestStep, meanDifference(cached, lastCached));
            }
            lastDirect = direct;
            lastCached = cached;
        }
        QVERIFY2(largestStep < 1.25 * largestExactStep,
            qPrintable(QStringLiteral("%1 against %2").arg(largestStep).arg(largestExactStep)));
        QVERIFY2(farthest < 0.03, qPrintable(QString::number(farthest)));
    }

    // A letter made of two squares that overlap (drawn the same way round): the
    // overlap is filled, not a hole, on every drawing path and under a shadow.
    void overlappingContoursAreFilledSolid_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("mode");
        for (int style : {int(OutlineStyle::Normal), int(OutlineStyle::Shadow)})
            for (int mode : {int(CommentPainter::Mode::Direct), int(CommentPainter::Mode::Cached)})
                QTest::addRow("style %d mode %d", style, mode) << style << mode;
    }
    void overlappingContoursAreFilledSolid()
    {
        QFETCH(int, style);
        QFETCH(int, mode);
        static const int fontId = QFontDatabase::addApplicationFont(QStringLiteral(OVERLAP_FONT));
        QVERIFY(fontId >= 0);
        const QColor fill("#ff7575");
        CommentPaint paint = paintFor(QStringLiteral("A"), OutlineStyle(style), fill);
        paint.font = makeCommentFont(parseFontFamilyList(QStringLiteral("'Overlap Test'")), 51);
        paint.textWidth = QFontMetricsF(paint.font).horizontalAdvance(paint.text);
        const QImage image = render(paint, CommentPainter::Mode(mode));
        // The overlap spans 300..600 x 200..600 font units (1000 to the em): its
        // middle lies 23 px right of the origin and 20 px above the baseline,
        // farther from every edge than the outline reaches.
        const QColor middle = image.pixelColor(int(paint.origin.x()) + 23, int(paint.origin.y()) - 20);
        QVERIFY2(qAbs(middle.red() - fill.red()) < 4 && qAbs(middle.green() - fill.green()) < 4
                && qAbs(middle.blue() - fill.blue()) < 4,
            qPrintable(middle.name()));
    }

    // Turned and scaled sprites are resampled: a looser tolerance. The glow
    // style's blur is what shows a glow scaled with the text.
    void transformedCachedNearDirect_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("scale");
        QTest::newRow("rotated 30") << 30.0 << 1.0;
        QTest::newRow("rotated 180") << 180.0 << 1.0;
        QTest::newRow("pulse 1.15") << 0.0 << 1.15;
        QTest::newRow("zoom 0.4") << 0.0 << 0.4;
    }
    void transformedCachedNearDirect()
    {
        QFETCH(double, degrees);
        QFETCH(double, scale);
        CommentPaint paint = paintFor(QStringLiteral("回転 Spin"), OutlineStyle::Glow);
        paint.transform.translate(260, 100);
        paint.transform.rotate(degrees);
        paint.transform.scale(scale, scale);
        paint.origin = QPointF(-paint.textWidth / 2, 18);
        const QImage direct = render(paint, CommentPainter::Mode::Direct);
        const QImage cached = render(paint, CommentPainter::Mode::Cached);
        const double mean = meanDifference(direct, cached);
        QVERIFY2(mean < 1.5, qPrintable(QString::number(mean)));
        QVERIFY(differingShare(direct, cached, 96) < 0.01);
        // The glow keeps its blur in surface pixels at any scale.
        const double share = differingShare(direct, cached, 24);
        QVERIFY2(share < 0.015, qPrintable(QString::number(share)));
    }

    // A whole frame at the comments' own fractional positions: sprites stand
    // on whole pixels, up to half a pixel from where the glyph paths would.
    void frameNearDirect()
    {
        CommentStore store;
        std::vector<CommentSpec> specs;
        for (int i = 0; i < 30; ++i)
            specs.push_back(
                {i * 133.7, QStringLiteral("コメント%1 www").arg(i), i % 5 == 0 ? QStringList{"ue"} : QStringList{}});
        fillStore(store, specs);
        QImage frames[2];
        for (int mode = 0; mode < 2; ++mode) {
            frames[mode] = QImage(1280, 720, QImage::Format_ARGB32_Premultiplied);
            frames[mode].fill(QColor(30, 60, 90));
            QPainter painter(&frames[mode]);
            CommentPass pass;
            pass.painter().setMode(mode ? CommentPainter::Mode::Cached : CommentPainter::Mode::Direct);
            pass.painter().setBuildBudgetMs(1e9); // exact sprites only
            FrameSettings settings;
            settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
            pass.run(painter, store.commentsForRenderer(), 4321.3, QRectF(0, 0, 1280, 720), settings);
        }
        const double mean = meanDifference(frames[0], frames[1]);
        const double share = differingShare(frames[0], frames[1], 128);
        QVERIFY2(mean < 2.0 && share < 0.01, qPrintable(QStringLiteral("%1 %2").arg(mean).arg(share)));
    }

    // A burst beyond the frame's making allowance is drawn from character
    // pieces; later frames replace them with exact sprites, one a frame here.
    void piecesForABurst()
    {
        CommentStore store;
        std::vector<CommentSpec> specs;
        for (int i = 0; i < 12; ++i)
            specs.push_back({1000, QStringLiteral("弾幕%1 burst").arg(i), {"ue"}});
        fillStore(store, specs);
        auto frame = [&](CommentPass& pass) {
            return passFrame(pass, store, TextEffect::None, 1500, QColor(30, 60, 90));
        };
        CommentPass unhurried;
        unhurried.painter().setBuildBudgetMs(1e9);
        const QImage exact = frame(unhurried);
        QCOMPARE(unhurried.painter().piecedThisFrame(), 0);

        CommentPass cached;
        cached.painter().setBuildBudgetMs(0); // one exact sprite a frame, pieces for the rest
        const QImage first = frame(cached);
        QCOMPARE(cached.painter().piecedThisFrame(), 11);
        // Pieces sit whole characters apart: close, but not exact.
        QVERIFY(meanDifference(first, exact) < 3.0);
        for (int i = 0; i < 10; ++i)
            frame(cached);
        QCOMPARE(cached.painter().piecedThisFrame(), 1);
        const QImage settled = frame(cached);
        QCOMPARE(cached.painter().piecedThisFrame(), 0);
        QCOMPARE(differingShare(settled, exact, 0), 0.0);
    }

    // A storm of glowing comments beyond the frame's making allowance: the
    // glows not made yet wait (drawn without glow, from pieces), and later
    // frames make them until the frame is exact.
    void neonGlowsCatchUp()
    {
        CommentStore store;
        std::vector<CommentSpec> specs;
        for (int i = 0; i < 8; ++i)
            specs.push_back({1000, QStringLiteral("ネオン%1 glow").arg(i), {"ue"}});
        fillStore(store, specs);
        auto frame = [&](CommentPass& pass) {
            return passFrame(pass, store, TextEffect::Neon, 1000, QColor(30, 60, 90));
        }; // blur 10
        CommentPass unhurried;
        unhurried.painter().setBuildBudgetMs(1e9);
        const QImage exact = frame(unhurried);

        CommentPass hurried;
        hurried.painter().setBuildBudgetMs(0);
        const QImage first = frame(hurried);
        QVERIFY(hurried.painter().piecedThisFrame() >= 6);
        QVERIFY(differingShare(first, exact, 8) > 0.001);
        for (int i = 0; i < 60 && differingShare(frame(hurried), exact, 0) > 0; ++i) { }
        QCOMPARE(differingShare(frame(hurried), exact, 0), 0.0);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SpriteCacheTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sprite_cache.moc"
