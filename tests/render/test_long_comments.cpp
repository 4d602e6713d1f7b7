// Long comments are outlined piece by piece, only where they can be seen:
// the pieces put together are the text's whole sprite, a long comment at any
// point of its crossing looks as the same characters drawn directly, and a
// comment of 100,000 characters is drawn.
#include "render/comment_pass.h"
#include "render/glyph_strip.h"
#include "render/sprite_builder.h"
#include "render_test_support.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <QTextBoundaryFinder>

#include <limits>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

const QString kWallPart = QStringLiteral("弾幕コメントここすき神回うぽつ草ｗｗｗ職人芸キター！？");

QString wall(int length, const QString& part = kWallPart)
{
    QString text;
    while (text.size() < length)
        text += part;
    text.truncate(length);
    return text;
}

QFont commentFont(int size)
{
    return makeCommentFont(parseFontFamilyList(QStringLiteral("'Noto Sans CJK JP', sans-serif")), size);
}

// A sprite's pixels on a transparent canvas covering `rect` (from the text's origin).
QImage onCanvas(const std::vector<Sprite>& sprites, const QRect& rect)
{
    QImage canvas(rect.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(0);
    QPainter p(&canvas);
    p.setCompositionMode(QPainter::CompositionMode_Plus); // pieces never overlap: Plus shows it if they do
    for (const Sprite& s : sprites) {
        const QImage argb = s.image.format() == QImage::Format_Alpha8
            ? s.image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            : s.image;
        p.drawImage(s.offset - rect.topLeft(), argb);
    }
    return canvas;
}

CommentPaint paintAt(const QString& text, QPointF origin, OutlineStyle style = OutlineStyle::Normal, int size = 51)
{
    CommentPaint paint;
    paint.text = text;
    paint.fontSize = size;
    paint.font = commentFont(size);
    paint.scaleRatio = 1280 / 850.0;
    paint.look = resolveTextLook(style, QColor("#ff7575"), 8, paint.scaleRatio);
    paint.origin = origin;
    paint.textWidth = measureTextWidth(paint.font, text);
    return paint;
}

QImage canvas()
{
    QImage image(1280, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 60, 90));
    return image;
}

QImage frame(const CommentPaint& paint, CommentPainter::Mode mode)
{
    QImage image = canvas();
    QPainter painter(&image);
    CommentPainter commentPainter(mode);
    commentPainter.draw(painter, paint);
    return image;
}

// The characters of a long comment that can reach a 1280-pixel-wide picture,
// drawn directly as a comment of their own at their place in the long one.
QImage visibleCharactersDrawn(const CommentPaint& paint)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, paint.text);
    qsizetype first = 0, last = paint.text.size();
    double firstPen = 0;
    for (qsizetype at = 0; at != -1; at = clusters.toNextBoundary()) {
        const double pen = paint.origin.x() + measureTextWidth(paint.font, paint.text.left(at));
        if (pen < -2 * paint.fontSize) {
            first = at;
            firstPen = pen;
        }
        if (pen > 1280 + paint.fontSize) {
            last = at;
            break;
        }
    }
    CommentPaint part = paint;
    part.text = paint.text.mid(first, last - first);
    part.origin.setX(first == 0 ? paint.origin.x() : firstPen);
    part.textWidth = measureTextWidth(part.font, part.text);
    return frame(part, CommentPainter::Mode::Direct);
}

QString describe(const QImage& a, const QImage& b)
{
    return QStringLiteral("%1 of pixels differ, mean %2").arg(differingShare(a, b, 8)).arg(meanDifference(a, b));
}

// A 1280 x 720 frame of the pass at time t.
QImage passFrame(CommentPass& pass, CommentStore& store, double t, TextEffect effect = TextEffect::None,
    OutlineStyle style = OutlineStyle::Normal)
{
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 60, 90));
    QPainter painter(&image);
    FrameSettings settings;
    settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
    settings.textEffect = effect;
    settings.outlineStyle = style;
    pass.run(painter, store.commentsForRenderer(), t, QRectF(0, 0, 1280, 720), settings);
    return image;
}

// Pixels that pass a test in each 160-pixel stretch of a band of rows.
template <typename Pred>
std::vector<int> countAcross(const QImage& image, int top, int bottom, Pred pred)
{
    std::vector<int> counts(size_t(image.width() / 160), 0);
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pred(image.pixel(x, y)))
                ++counts[size_t(x / 160) % counts.size()];
    return counts;
}

bool isWhite(QRgb p)
{
    return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240;
}

bool isNotBackground(QRgb p)
{
    return std::abs(qRed(p) - 30) + std::abs(qGreen(p) - 60) + std::abs(qBlue(p) - 90) > 60;
}

} // namespace

class LongCommentsTest : public QObject {
    Q_OBJECT

private slots:
    // Every kind of sprite, cut into pieces and put together, is the whole
    // sprite of the same text, pixel for pixel.
    void piecesMakeTheWholeSprite_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("layer");
        QTest::addColumn<QString>("text");
        const QString plain = wall(90);
        const QString emoji = wall(40) + QStringLiteral("🎉👍🏻🇯🇵") + wall(40);
        const char* styles[] = {"normal", "glow", "double", "shadow"};
        for (int s = 0; s < 4; ++s) {
            QTest::addRow("%s full", styles[s]) << s << int(SpriteKind::Full) << 0 << plain;
            QTest::addRow("%s below fill", styles[s]) << s << int(SpriteKind::BelowFill) << 0 << plain;
            QTest::addRow("%s layer 0", styles[s]) << s << int(SpriteKind::Layer) << 0 << plain;
            QTest::addRow("%s outlines", styles[s]) << s << int(SpriteKind::Outlines) << 0 << plain;
        }
        QTest::addRow("emoji full") << 0 << int(SpriteKind::Full) << 0 << emoji;
        QTest::addRow("emoji colour glyphs") << 0 << int(SpriteKind::ColourGlyphs) << 0 << emoji;
        QTest::addRow("fill mask") << 0 << int(SpriteKind::FillMask) << 0 << plain;
        QTest::addRow("glow mask") << 1 << int(SpriteKind::GlowMask) << 0 << plain;
        QTest::addRow("fill glow mask") << 1 << int(SpriteKind::FillGlowMask) << 0 << plain;
        QTest::addRow("glow cover") << 1 << int(SpriteKind::GlowCover) << 0 << plain;
    }
    void piecesMakeTheWholeSprite()
    {
        QFETCH(int, style);
        QFETCH(int, kind);
        QFETCH(int, layer);
        QFETCH(QString, text);
        const int size = 24; // the whole sprite is made the slow way too
        const QFont font = commentFont(size);
        const TextLook look = resolveTextLook(OutlineStyle(style), QColor("#ff7575"), 4, 0.7);
        const Sprite whole = buildSprite(text, font, look, SpriteKind(kind), layer);
        const GlyphStrip strip(font, text);
        const QRect rect = QRect(whole.offset, whole.image.size()).adjusted(-300, -300, 300, 300);
        std::vector<Sprite> pieces, darkParts;
        for (const QPoint cell : piecesMeeting(rect)) {
            const Sprite piece = buildSpritePiece(strip, look, SpriteKind(kind), layer, cell);
            if (piece.image.width() * piece.image.height() <= 1)
                continue;
            QVERIFY(pieceCell(cell).contains(QRect(piece.offset, piece.image.size())));
            pieces.push_back(piece);
            if (piece.part && piece.part->image.width() * piece.part->image.height() > 1)
                darkParts.push_back(*piece.part);
        }
        QVERIFY(pieces.size() >= (kind == int(SpriteKind::ColourGlyphs) ? 1u : 4u));
        // A blur sums its rows in floating point from where its image begins:
        // pieces may round a level differently here and there.
        const int rounding = look.shadow.active() ? 1 : 0;
        QCOMPARE(differingShare(onCanvas(pieces, rect), onCanvas({whole}, rect), rounding), 0.0);
        if (whole.part)
            QCOMPARE(differingShare(onCanvas(darkParts, rect), onCanvas({*whole.part}, rect), rounding), 0.0);
    }

    // A comment of 1,000 characters at points of its crossing, cell edges
    // falling anywhere among its characters: what is drawn is what its
    // characters there look like drawn directly, from sprites and directly.
    void crossingMatchesItsCharactersDrawnDirectly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("style");
        const QString text = wall(1000);
        const QString emoji = wall(1000, kWallPart + QStringLiteral("👍🏻🎉"));
        QTest::newRow("entering") << text << 1190.0 << int(OutlineStyle::Normal);
        QTest::newRow("first screen") << text << 0.0 << int(OutlineStyle::Normal);
        QTest::newRow("middle") << text << -23457.0 << int(OutlineStyle::Normal);
        QTest::newRow("leaving") << text << -50340.0 << int(OutlineStyle::Normal);
        QTest::newRow("middle, double") << text << -23457.0 << int(OutlineStyle::Double);
        QTest::newRow("middle, glow") << text << -23457.0 << int(OutlineStyle::Glow);
        QTest::newRow("middle, shadow") << text << -23457.0 << int(OutlineStyle::Shadow);
        QTest::newRow("middle, emoji") << emoji << -23457.0 << int(OutlineStyle::Normal);
    }
    void crossingMatchesItsCharactersDrawnDirectly()
    {
        QFETCH(QString, text);
        QFETCH(double, x);
        QFETCH(int, style);
        const CommentPaint paint = paintAt(text, QPointF(x, 120), OutlineStyle(style));
        QVERIFY(drawnInPieces(paint));
        const QImage expected = visibleCharactersDrawn(paint);
        QVERIFY(differingShare(expected, canvas(), 8) > 0.01); // something to compare
        const QImage cached = frame(paint, CommentPainter::Mode::Cached);
        const QImage direct = frame(paint, CommentPainter::Mode::Direct);
        QVERIFY2(differingShare(cached, expected, 8) < 0.002, qPrintable(describe(cached, expected)));
        QVERIFY2(differingShare(direct, expected, 8) < 0.002, qPrintable(describe(direct, expected)));
    }

    // A comment of 100,000 characters crosses the picture drawn all the way
    // across, its width measured whole for its timing and lane, and what is
    // kept of it stays small.
    void hundredThousandCharactersAppear()
    {
        const QString body = wall(100000);
        CommentStore store;
        fillStore(store, {{1000, body}});
        CommentPass pass;
        const double middle = 1000 + getDuration(body) * 1000 / 2;
        const QImage image = passFrame(pass, store, middle);
        QCOMPARE(pass.drawnCount(), 1);
        const Comment& c = store.comments()[0];
        QCOMPARE(c._wCacheVal,
            QFontMetricsF(pass.fonts().font(c._wCacheKey.familyId, c._wCacheKey.fontSize)).horizontalAdvance(body));
        const int baseline = int(pass.geometry().topPadding);
        const int top = baseline - pass.geometry().effectiveFontSize;
        for (int count : countAcross(image, top, baseline + 10, isWhite))
            QVERIFY2(count > 200, qPrintable(QString::number(count)));
        QVERIFY2(pass.painter().cache().bytes() < size_t(16) << 20,
            qPrintable(QString::number(pass.painter().cache().bytes())));
        // Later frames draw other parts of it.
        const QImage later = passFrame(pass, store, middle + 40);
        QVERIFY(differingShare(image, later, 8) > 0.01);
        for (int count : countAcross(later, top, baseline + 10, isWhite))
            QVERIFY(count > 200);
    }

    // Effects on a comment of 1,000 characters: from sprites and pieces as
    // drawn directly (the characters' own sprites for the per-character effects).
    void effectsOnALongComment_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<double>("meanAllowed");
        QTest::newRow("wave") << int(TextEffect::Wave) << 2.0;
        QTest::newRow("bounce") << int(TextEffect::Bounce) << 2.0;
        QTest::newRow("rainbow") << int(TextEffect::Rainbow) << 2.0;
        QTest::newRow("neon") << int(TextEffect::Neon) << 2.0;
        QTest::newRow("fadein") << int(TextEffect::FadeIn) << 2.0;
        QTest::newRow("typewriter") << int(TextEffect::Typewriter) << 2.0;
        QTest::newRow("rotate") << int(TextEffect::Rotate) << 2.5;
        QTest::newRow("pulse") << int(TextEffect::Pulse) << 2.5;
    }
    void effectsOnALongComment()
    {
        QFETCH(int, effect);
        QFETCH(double, meanAllowed);
        CommentStore store;
        fillStore(store, {{1000, wall(1000, kWallPart + QStringLiteral("👍🏻"))}});
        const double t = 1000 + 1210; // 60 % of the way: under the typewriter, about half the text shown
        QImage frames[2];
        for (int mode = 0; mode < 2; ++mode) {
            CommentPass pass;
            pass.painter().setMode(mode ? CommentPainter::Mode::Cached : CommentPainter::Mode::Direct);
            frames[mode] = passFrame(pass, store, t, TextEffect(effect));
        }
        for (const QImage& drawn : frames)
            QVERIFY2(countAcross(drawn, 0, 720, isNotBackground)[3] > 500, "nothing drawn in the middle of the picture");
        const double mean = meanDifference(frames[0], frames[1]);
        QVERIFY2(mean < meanAllowed && differingShare(frames[0], frames[1], 128) < 0.01,
            qPrintable(describe(frames[0], frames[1])));
    }

    // A strip laid out once, or taking over what it shares with the strip of
    // a text that begins the same (a typewriter's growing text), holds the same
    // glyphs; its advance is the text's width measured whole.
    void stripsTakeOverWhatTheyShare()
    {
        const QFont font = commentFont(51);
        const QString text = wall(3000, kWallPart + QStringLiteral("👍🏻 AVATAR 888 "));
        const GlyphStrip fresh(font, text);
        QVERIFY(std::abs(fresh.advance() - measureTextWidth(font, text)) < 0.5);
        const GlyphStrip shorter(font, text.left(1700));
        const QString otherEnd = text.left(2500) + QStringLiteral("違う結末");
        for (const QString& longer : {text, otherEnd}) {
            const GlyphStrip alone(font, longer);
            const GlyphStrip grown(font, longer, &shorter);
            QCOMPARE(grown.advance(), alone.advance());
            QCOMPARE(grown.glyphCount(), alone.glyphCount());
            QCOMPARE(grown.bounds(), alone.bounds());
            QCOMPARE(grown.hashWithin(alone.bounds(), 8), alone.hashWithin(alone.bounds(), 8));
        }
        // Parts hash apart by what they hold.
        const QRectF area(5000, -100, 256, 200);
        QVERIFY(fresh.hashWithin(area, 8) != fresh.hashWithin(area.translated(256, 0), 8));
        QCOMPARE(fresh.pathWithin(QRectF(-1e7, 1e6, 10, 10), 8).isEmpty(), true);
    }

    // Texts no viewer meant: drawn (or drawn as nothing) within bounds, from
    // sprites and directly.
    void hostileTexts_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("inked");
        QString tower = QStringLiteral("あ");
        tower += QString(3000, QChar(0x0301));
        QString lone;
        for (int i = 0; i < 2000; ++i)
            lone += QString(QChar(0xd800)) + QChar(u'あ') + QChar(0xdc00);
        QString controls;
        for (char16_t u = 0; u < 0x20; ++u)
            controls += QChar(u);
        for (char16_t u = 0x7f; u < 0xa0; ++u)
            controls += QChar(u);
        QTest::newRow("a tower of combining marks") << tower << true;
        QTest::newRow("lone surrogates") << lone << true;
        QTest::newRow("controls") << wall(3000, controls + QStringLiteral("制御")) << true;
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202e") + wall(3000, QStringLiteral("مرحبا שלום ")) << true;
        QTest::newRow("emoji sequences") << wall(3000, QStringLiteral("👨‍👩‍👧‍👦🇯🇵1️⃣👍🏿"))
                                         << true;
        QTest::newRow("nothing to draw") << QString(5000, QChar(0x200b)) << false;
    }
    void hostileTexts()
    {
        QFETCH(QString, body);
        QFETCH(bool, inked);
        CommentStore store;
        fillStore(store, {{1000, body}});
        const double middle = 1000 + getDuration(body) * 1000 / 2;
        for (auto mode : {CommentPainter::Mode::Cached, CommentPainter::Mode::Direct}) {
            CommentPass pass;
            pass.painter().setMode(mode);
            const QImage image = passFrame(pass, store, middle);
            QCOMPARE(pass.drawnCount(), 1);
            int ink = 0;
            for (int count : countAcross(image, 0, 720, isNotBackground))
                ink += count;
            QCOMPARE(ink > 200, inked);
            QVERIFY(pass.painter().cache().bytes() < size_t(32) << 20);
        }
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    LongCommentsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_long_comments.moc"
