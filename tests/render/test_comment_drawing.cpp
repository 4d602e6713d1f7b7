// Comment looks: sizes, fonts, colours, the width cache, the four outline
// styles (checked on rendered pixels) and the speech trigger.
#include "render/colour_glyphs.h"
#include "render/comment_pass.h"
#include "render/look_painter.h"
#include "render/viewer_settings.h"
#include "render_test_support.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QTest>
#include <QTextLayout>

#include <cmath>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

// Draws one comment directly onto a flat background and returns the picture.
QImage drawOne(const QString& text, OutlineStyle style, int strokeW, double scaleRatio, int fontSize,
    QColor fill = Qt::white, QColor background = Qt::transparent)
{
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    CommentPaint paint;
    paint.text = text;
    paint.font = makeCommentFont(parseFontFamilyList(QStringLiteral("sans-serif")), fontSize);
    paint.fontSize = fontSize;
    paint.look = resolveTextLook(style, fill, strokeW, scaleRatio);
    paint.scaleRatio = scaleRatio;
    // The text starts at x 60 on the baseline y 150. The tests count their rows from that 150, and
    // the margin leaves room for outline, shadow and glow.
    paint.origin = QPointF(60, 150);
    CommentPainter::drawDirect(painter, paint);
    return image;
}

// Covers the columns start to start + length - 1, so start + length is the first column after the
// run.
struct Run {
    int start;
    int length;
};

// Runs of pixels along a row that satisfy a predicate.
template <typename Pred>
std::vector<Run> runsOnRow(const QImage& image, int y, Pred pred)
{
    std::vector<Run> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (!pred(image.pixel(x, y)))
            continue;
        // A matching column that directly follows the last run makes it longer, any other one
        // opens a new run: columns 3, 4, 5 and 9 give {3, 3} and {9, 1}.
        if (!runs.empty() && runs.back().start + runs.back().length == x)
            ++runs.back().length;
        else
            runs.push_back({x, 1});
    }
    return runs;
}

// The alpha test keeps out the transparent background, whose colour channels also read as 0.
// Anti-aliased pixels between the limits 60 and 200 count as neither black nor white, so a
// measured run can be a little shorter than the shape.
bool isBlack(QRgb p)
{
    return qAlpha(p) > 200 && qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
}
// The green limit keeps out the fill #ff7575, whose green is 117, and the red limit the pure blue
// background.
bool isWhite(QRgb p)
{
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}

} // namespace

// The class has no fields: stores, passes and images are locals of the slots, so each slot can run
// alone or in any order. Qt Test calls a slot's _data function first and then runs the slot once
// for each row.
class CommentDrawingTest : public QObject {
    Q_OBJECT

private slots:
    // The expected sizes fit a factor of 1.35 for big and 0.75 for small, rounded to whole pixels:
    // 34 x 1.35 = 45.9 gives 46, and 77 x 0.75 = 57.75 gives 58.
    void fontSizes_data()
    {
        QTest::addColumn<int>("effective");
        QTest::addColumn<bool>("big");
        QTest::addColumn<bool>("small");
        QTest::addColumn<int>("size");
        QTest::newRow("34") << 34 << false << false << 34;
        QTest::newRow("34 big") << 34 << true << false << 46;
        QTest::newRow("34 small (25.5 up)") << 34 << false << true << 26;
        // With both flags set the size is 26, neither the 46 of big alone nor a product of the two
        // factors.
        QTest::newRow("34 both: small wins") << 34 << true << true << 26;
        QTest::newRow("77 big") << 77 << true << false << 104;
        QTest::newRow("77 small") << 77 << false << true << 58;
    }
    void fontSizes()
    {
        QFETCH(int, effective);
        QFETCH(bool, big);
        QFETCH(bool, small);
        QFETCH(int, size);
        QCOMPARE(commentFontSize(effective, big, small), size);
    }

    void fontFamilyLists()
    {
        FontFamilyList list = parseFontFamilyList(QStringLiteral("'MS PGothic', 'ＭＳ Ｐゴシック', sans-serif"));
        // The quotes go, the two spellings stay separate names in the order written, and the
        // generic name is kept out of the families.
        QCOMPARE(list.families, (QStringList{"MS PGothic", "ＭＳ Ｐゴシック"}));
        QCOMPARE(list.genericFamily, QStringLiteral("sans-serif"));
        QCOMPARE(list.styleHint, QFont::SansSerif);
        // Spaces around a name are trimmed, but the double space inside the quotes belongs to the
        // name and must survive.
        list = parseFontFamilyList(QStringLiteral("Impact,  \"Yu  Mincho\" , serif"));
        QCOMPARE(list.families, (QStringList{"Impact", "Yu  Mincho"}));
        QCOMPARE(list.styleHint, QFont::Serif);
        // A quoted generic name is a family name, not the generic family.
        list = parseFontFamilyList(QStringLiteral("'serif'"));
        QCOMPARE(list.families, QStringList{"serif"});
        QVERIFY(list.genericFamily.isEmpty());

        const QFont font = makeCommentFont(parseFontFamilyList(QStringLiteral("'Noto Sans CJK JP', sans-serif")), 46);
        QCOMPARE(font.pixelSize(), 46);
        QCOMPARE(font.weight(), QFont::Bold);
        // QFontInfo tells the face that was really matched, not the one asked for, so this line
        // needs Noto Sans CJK JP to be installed.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Noto Sans CJK JP"));
    }

    // The page's language is Japanese: a list that names no installed face
    // falls to the generic family as resolved for Japanese, so Latin letters
    // and digits come from the same face as the kana, not from a Latin face.
    void genericFamilyResolvedForJapanese_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("default list") << detectStandardCommentFont();
        // This row relies on neither named face being installed; if one were, it would be used and
        // the generic family would not be tested.
        QTest::newRow("missing faces, sans-serif") << QStringLiteral("'MS PGothic', 'Hiragino Sans', sans-serif");
        QTest::newRow("serif") << QStringLiteral("'Yu Mincho', serif");
    }
    void genericFamilyResolvedForJapanese()
    {
        QFETCH(QString, list);
        const QFont font = makeCommentFont(parseFontFamilyList(list), 51);
        // Tells which face shaped a text. A text that needed several faces comes back as several
        // glyph runs and gives a string such as "(2 runs)", which matches no family name and shows
        // up in the failure message.
        auto familyOf = [&](const QString& text) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            // Without a line the layout has no glyph runs to return.
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            return runs.size() == 1 ? runs.first().rawFont().familyName() : QStringLiteral("(%1 runs)").arg(runs.size());
        };
        const QString kana = familyOf(QStringLiteral("かなカナ"));
        // Checked first, because the comparison below would also hold if kana and Latin both came
        // from one wrong face.
        QVERIFY2(kana.contains(QStringLiteral("CJK")), qPrintable(kana));
        QCOMPARE(familyOf(QStringLiteral("Wagg 0123")), kana);
    }

    // The custom family counts only while the mode is File and a family is set; in the other cases
    // here the font setting decides, and an untouched setting gives the detected standard list.
    void commentFontFamilyRule()
    {
        ViewerSettings s;
        QCOMPARE(commentFontFamily(s), detectStandardCommentFont());
        s.font = QStringLiteral("Impact, sans-serif");
        QCOMPARE(commentFontFamily(s), QStringLiteral("Impact, sans-serif"));
        s.fontMode = FontMode::File; // no file loaded yet: the preset stays
        QCOMPARE(commentFontFamily(s), QStringLiteral("Impact, sans-serif"));
        s.customFontFamily = QStringLiteral("'CustomFont_1700000000000', sans-serif");
        QCOMPARE(commentFontFamily(s), s.customFontFamily);
        // Back on the preset, the custom family is still stored but no longer used.
        s.fontMode = FontMode::Preset;
        QCOMPARE(commentFontFamily(s), QStringLiteral("Impact, sans-serif"));
    }

    // Each control character becomes one space, so \r\n gives two and the length stays the same:
    // ten characters in, ten out.
    void oneLine() { QCOMPARE(oneLineText(u"a\nb\r\nc\td\fe"), QStringLiteral("a b  c d e")); }

    // Follows one record through several runs. measuredCount covers the latest run only, so 1
    // means that the text was measured and 0 that the width stored on the record was used.
    void widthCacheOnTheRecord()
    {
        CommentStore store;
        fillStore(store, {{0, "line\nbreak"}});
        QImage image(850, 478, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        CommentPass pass;
        FrameSettings settings;
        settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
        const QRectF box(0, 0, 850, 478);
        pass.run(painter, store.commentsForRenderer(), 100, box, settings);
        QCOMPARE(pass.measuredCount(), 1);
        const Comment& c = store.comments()[0];
        // The key joins font size and family id, and a change of either makes the stored width
        // stale. In this 850 x 478 box a comment without a size command is 34 px.
        QCOMPARE(c._wCacheKey, (WidthCacheKey{34, settings.familyId}));
        const QFont font = pass.fonts().font(settings.familyId, 34);
        // The stored width is that of the text as drawn on one line, with the line break turned
        // into a space.
        QCOMPARE(c._wCacheVal, QFontMetricsF(font).horizontalAdvance(QStringLiteral("line break")));
        // Same size and family 16 ms later, so nothing is measured.
        pass.run(painter, store.commentsForRenderer(), 116, box, settings);
        QCOMPARE(pass.measuredCount(), 0);
        // Another family measures once more.
        settings.familyId = pass.fonts().familyId(QStringLiteral("serif"));
        pass.run(painter, store.commentsForRenderer(), 132, box, settings);
        QCOMPARE(pass.measuredCount(), 1);
        QCOMPARE(store.comments()[0]._wCacheKey.familyId, settings.familyId);

        // Under the typewriter the cache is neither read nor written.
        CommentStore typed;
        fillStore(typed, {{0, "0123456789"}});
        settings.textEffect = TextEffect::Typewriter;
        pass.run(painter, typed.commentsForRenderer(), 1000, box, settings);
        QCOMPARE(pass.measuredCount(), 1);
        // A size of -1 marks a record without a stored width. It is still there although the run
        // above measured the text, so that run stored nothing.
        QCOMPARE(typed.comments()[0]._wCacheKey.fontSize, -1);
        settings.textEffect = TextEffect::None;
        // With the effect off, the same record gets its width stored in the usual way.
        pass.run(painter, typed.commentsForRenderer(), 1016, box, settings);
        QCOMPARE(typed.comments()[0]._wCacheKey.fontSize, 34);
    }

    // Draws the same comment twice into one image: first in the colour of its own red command,
    // then, with forceColor set, in the default colour. The solid squares give large areas of pure
    // fill to count.
    void forcedColour()
    {
        CommentStore store;
        fillStore(store, {{0, "■■■■", {"red", "big"}}});
        QImage image(850, 478, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CommentPass pass;
        FrameSettings settings;
        settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
        settings.defaultColor = QStringLiteral("#00ff00");
        pass.run(painter, store.commentsForRenderer(), 3000, QRectF(0, 0, 850, 478), settings);
        settings.forceColor = true;
        store.commentsForRenderer()[0].assignedLane = 3; // draw the forced one lower down
        pass.run(painter, store.commentsForRenderer(), 3000, QRectF(0, 0, 850, 478), settings);
        painter.end();
        int red = 0, green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Only fully opaque pixels of the exact colour count, so blended edges drop out.
                // Row 38 + 2 * 42 = 122 divides the two drawings: red must lie above it and green
                // below, and a pixel on the wrong side takes one off the count.
                const QRgb p = image.pixel(x, y);
                if (p == qRgb(0xff, 0x75, 0x75))
                    y < 38 + 2 * 42 ? ++red : --red;
                if (p == qRgb(0, 0xff, 0))
                    y > 38 + 2 * 42 ? ++green : --green;
            }
        QVERIFY2(red > 100 && green > 100, qPrintable(QStringLiteral("%1 %2").arg(red).arg(green)));
    }

    void outlineStyles()
    {
        const TextLook normal = resolveTextLook(OutlineStyle::Normal, Qt::white, 5, 1);
        QCOMPARE(normal.outlineColor, QColor(Qt::black));
        QCOMPARE(normal.outlineWidth, 5.0);
        QVERIFY(!normal.shadow.active() && !normal.secondOutline);
        // At scale 1 the white outline is 5 + 2 = 7 px wide and the black one over it 5 px, which
        // leaves a white band of 1 px on either side.
        const TextLook dbl = resolveTextLook(OutlineStyle::Double, Qt::white, 5, 1);
        QCOMPARE(dbl.outlineColor, QColor(Qt::white));
        QCOMPARE(dbl.outlineWidth, 7.0);
        QVERIFY(dbl.secondOutline);
        QCOMPARE(dbl.secondOutlineWidth, 5.0);
        const TextLook shadow = resolveTextLook(OutlineStyle::Shadow, Qt::white, 5, 1);
        // The three numbers are the blur and the shifts right and down; alpha 204 is 80 % of 255.
        QCOMPARE(shadow.shadow, (ShadowSpec{QColor(0, 0, 0, 204), 4, 4, 4}));
        const TextLook glow = resolveTextLook(OutlineStyle::Glow, QColor("#ff7575"), 5, 1);
        // The glow is a shadow without a shift, in the comment's own colour, while the outline
        // stays black.
        QCOMPARE(glow.shadow, (ShadowSpec{QColor("#ff7575"), 12, 0, 0}));
        QCOMPARE(glow.outlineColor, QColor(Qt::black));
        // A name that is not known falls back to the normal outline.
        QCOMPARE(outlineStyleFromName(u"something"), OutlineStyle::Normal);
    }

    // Half the outline lies outside the glyph: 16 px outline, 8 px visible.
    void outlineOutsideGlyph_data()
    {
        QTest::addColumn<int>("strokeW");
        QTest::newRow("16") << 16;
        QTest::newRow("5") << 5;
    }
    void outlineOutsideGlyph()
    {
        // The check below halves strokeW as an integer: 5 expects 2 px where half the outline is
        // 2.5 px, and the tolerance of 1 px takes up the difference.
        QFETCH(int, strokeW);
        const QImage image = drawOne(QStringLiteral("I"), OutlineStyle::Normal, strokeW, 1, 80);
        const int row = 150 - 30; // through the stem
        const std::vector<Run> black = runsOnRow(image, row, isBlack);
        const std::vector<Run> white = runsOnRow(image, row, isWhite);
        QCOMPARE(white.size(), size_t(1));
        // One black run on either side of the white stem.
        QVERIFY(black.size() == 2);
        // Anti-aliased edges take up to a pixel on either side.
        QVERIFY2(std::abs(black[0].length - strokeW / 2) <= 1, qPrintable(QString::number(black[0].length)));
        // The outline ends where the fill begins, so no background shows between them.
        QVERIFY(std::abs(black[0].start + black[0].length - white[0].start) <= 1);
    }

    void doubleOutlineWhiteBand()
    {
        // 1920 px picture: strokeW 11, white outline 11 + near(4.52) = 16.
        const double s = 1920 / 850.0;
        // The fill is red and the background blue, so that neither can be taken for the white or
        // the black outline.
        const QImage image = drawOne(
            QStringLiteral("I"), OutlineStyle::Double, 11, s, 100, QColor("#ff7575"), QColor(0, 0, 255));
        const int row = 150 - 36;
        const std::vector<Run> white = runsOnRow(image, row, isWhite);
        const std::vector<Run> black = runsOnRow(image, row, isBlack);
        QVERIFY(white.size() == 2 && black.size() == 2);
        // (16 - 11) / 2 = 2.5 px of the white outline stick out beyond the black one, and 11 / 2 =
        // 5.5 px of the black one lie outside the glyph.
        QVERIFY2(std::abs(white[0].length - 2.5) <= 1.5, qPrintable(QString::number(white[0].length)));
        QVERIFY(std::abs(black[0].length - 5.5) <= 1.5);
        QVERIFY(white[0].start < black[0].start); // white outside, black inside
        QVERIFY(std::abs(white[0].start + white[0].length - black[0].start) <= 1);
    }

    void dropShadowOffset()
    {
        // The picture without a shadow gives the edges of the outlined stem. Both pictures share
        // size and origin, so ink beyond those edges in the second one is the shadow.
        const QImage plain = drawOne(QStringLiteral("I"), OutlineStyle::Normal, 5, 1, 80);
        const QImage shadow = drawOne(QStringLiteral("I"), OutlineStyle::Shadow, 5, 1, 80);
        const int row = 150 - 30;
        const std::vector<Run> ink = runsOnRow(plain, row, [](QRgb p) { return qAlpha(p) > 128; });
        QCOMPARE(ink.size(), size_t(1));
        const int left = ink[0].start;
        const int right = ink[0].start + ink[0].length - 1;
        // Down and to the right: dark beyond the right edge, nothing beyond the left one.
        QVERIFY(qAlpha(shadow.pixel(right + 3, row)) > 100);
        // The shadow's left edge lies 4 px further right than the stem's. With a blur of 4, sigma
        // is 2 and the shadow fades out over about 6 px, that is near left - 2, so left - 3 stays
        // empty.
        QCOMPARE(qAlpha(shadow.pixel(left - 3, row)), 0);
        QVERIFY(qRed(shadow.pixel(right + 3, row)) < 10); // black
        // Below the stem's foot the shadow shows 4 px down.
        const int foot = 150 + 2;
        // The outline reaches about 2.5 px below the baseline and the shadow 4 px further, so row
        // 155 holds shadow only. The column is moved by the same 4 px to meet the middle of the
        // shadow.
        QVERIFY(qAlpha(shadow.pixel((left + right) / 2 + 4, foot + 3)) > 100);
        QCOMPARE(qAlpha(plain.pixel((left + right) / 2 + 4, foot + 3)), 0);
    }

    void glowInCommentColour()
    {
        const QImage glow = drawOne(QStringLiteral("I"), OutlineStyle::Glow, 5, 1, 80, QColor(255, 0, 0));
        const QImage plain = drawOne(QStringLiteral("I"), OutlineStyle::Normal, 5, 1, 80, QColor(255, 0, 0));
        const int row = 150 - 30;
        // The stem's outer edges come from the picture without a glow. The two columns checked
        // below are each the fourth pixel outside them: the last ink column is start + length - 1,
        // and 4 more is start + length + 3.
        const std::vector<Run> ink = runsOnRow(plain, row, [](QRgb p) { return qAlpha(p) > 128; });
        // Symmetric red glow around the outline, fading out over about 3 sigma = 18 px.
        for (int x : {ink[0].start - 4, ink[0].start + ink[0].length + 3}) {
            const QRgb p = glow.pixel(x, row);
            QVERIFY(qAlpha(p) > 40);
            // No green or blue at all: the light around the text has the comment's hue and is not
            // white or grey.
            QVERIFY(qGreen(p) == 0 && qBlue(p) == 0 && qRed(p) > 0);
        }
        // 25 px is well past the 18 px over which the glow fades.
        QCOMPARE(qAlpha(glow.pixel(ink[0].start - 25, row)), 0);
    }

    // Emoji from a colour font have no outline path: they are drawn in their
    // own colours, measured at their full width, and the text after them
    // starts after them (exact sprites and direct drawing alike).
    void colourEmoji()
    {
        const QFont font = makeCommentFont(parseFontFamilyList(QStringLiteral("sans-serif")), 60);
        const QString party = QStringLiteral("\U0001F389"); // party popper
        // Without a colour face the checks below would have nothing to measure, so the test is
        // skipped there and does not fail.
        if (!findColourGlyphs(font, party, QPointF()).glyphs.size())
            QSKIP("no colour emoji font on this machine");
        const double emojiWidth = measureTextWidth(font, party);
        QVERIFY(emojiWidth > 40);
        // The widths must add up, or the text after an emoji would overlap it or leave a gap.
        QCOMPARE(measureTextWidth(font, party + QStringLiteral("I")),
            emojiWidth + measureTextWidth(font, QStringLiteral("I")));
        // The I's outline starts after the emoji.
        const QPainterPath path = textPath(font, party + QStringLiteral("I"), QPointF(0, 0));
        // The path holds only the I, because the emoji adds no outline. The 1 px of slack allows
        // for where the letter's ink begins within its advance.
        QVERIFY(path.boundingRect().left() > emojiWidth - 1);

        const QImage direct = drawOne(party + QStringLiteral("I"), OutlineStyle::Normal, 5, 1, 60);
        CommentPaint paint;
        paint.text = party + QStringLiteral("I");
        paint.font = font;
        paint.look = resolveTextLook(OutlineStyle::Normal, Qt::white, 5, 1);
        // The second way to the same picture: the sprite is built without a position, and its
        // offset leads from the text origin to the corner of its image.
        const Sprite sprite = buildSprite(paint.text, paint.font, paint.look, SpriteKind::Full);
        QImage cached(320, 200, QImage::Format_ARGB32_Premultiplied);
        cached.fill(Qt::transparent);
        // The painter is a temporary and ends with this statement, before the pixels are read. The
        // origin is the one drawOne uses, so both images can be checked over the same columns.
        QPainter(&cached).drawImage(QPoint(60, 150) + sprite.offset, sprite.image);
        for (const QImage& image : {direct, cached}) {
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 60; x < 60 + int(emojiWidth); ++x) {
                    // White fill and black outline have no saturation, so only the emoji's own
                    // colours are counted, over the columns its advance covers.
                    const QColor c = QColor::fromRgba(image.pixel(x, y));
                    coloured += c.alpha() > 200 && c.hsvSaturation() > 100 ? 1 : 0;
                }
            QVERIFY2(coloured > 200, qPrintable(QString::number(coloured)));
        }
    }

    // Outline joins are mitred while the miter stays within 10 half-widths of
    // the corner, and bevelled beyond (a canvas's miterLimit 10), never cut
    // off square at the limit.
    void joinsMiterUpToTheLimitThenBevel_data()
    {
        QTest::addColumn<double>("cornerDegrees");
        QTest::addColumn<double>("reach"); // ink along the bisector past the corner, in half-widths
        // The tip of a miter lies 1 / sin(half the angle) half-widths from the corner: 1.41 at 90
        // degrees and 5.76 at 20 degrees, both below 10.
        QTest::newRow("right angle: full miter") << 90.0 << std::sqrt(2.0);
        QTest::newRow("20 degrees: miter within the limit") << 20.0 << 1 / std::sin(10 * M_PI / 180);
        // A miter would reach 1 / sin(4 degrees) = 14.3 half-widths, more than 10. The bevel's
        // flat edge crosses the bisector only sin(4 degrees) = 0.07 half-widths past the corner.
        QTest::newRow("8 degrees: past the limit, bevelled") << 8.0 << std::sin(4 * M_PI / 180);
    }
    void joinsMiterUpToTheLimitThenBevel()
    {
        QFETCH(double, cornerDegrees);
        QFETCH(double, reach);
        const double width = 16;
        // Half the corner angle in radians; the arms lie this far above and below the row of the
        // corner.
        const double half = cornerDegrees / 2 * M_PI / 180;
        // A V whose corner points right, at (300, 200), arms 150 px long.
        const QPointF corner(300, 200);
        QPainterPath v(corner + QPointF(-150 * std::cos(half), -150 * std::sin(half)));
        v.lineTo(corner);
        v.lineTo(corner + QPointF(-150 * std::cos(half), 150 * std::sin(half)));
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(v, outlinePen(Qt::black, width));
        painter.end();
        int farthest = 0;
        // Row 200 is the bisector. The scan starts at the corner, so the arms to its left do not
        // count, and ink in column 300 alone gives a reach of 1 px.
        for (int x = 300; x < 600; ++x)
            if (qAlpha(image.pixel(x, 200)) > 0)
                farthest = x - 300 + 1;
        // With half-widths of 8 px the rows expect about 11.3, 46.1 and 0.6 px.
        const double expected = reach * width / 2;
        QVERIFY2(std::abs(farthest - expected) <= 2,
            qPrintable(QStringLiteral("%1 px, expected %2").arg(farthest).arg(expected)));
    }

    void speechTrigger()
    {
        CommentStore store;
        // The second and third comments have the ids "5" as text and 5 as a number. These are
        // different ids, so both comments must be read out.
        fillStore(
            store, {{1000, "hello"}, {1000, "five as text", {}, "5"}, {1000, "five", {}, "5", true}, {3000, "later"}});
        QStringList spoken;
        bool speechOn = true;
        // The switch is tested inside this function, so the pass knows nothing of it and takes ids
        // in the same way whether speech is on or off.
        CommentPass pass([&](QStringView body) {
            if (speechOn)
                spoken << body.toString();
        });
        QImage image(850, 478, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        FrameSettings settings;
        settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
        const QRectF box(0, 0, 850, 478);
        // Paused within the first 150 ms: read once, however many frames.
        pass.run(painter, store.commentsForRenderer(), 1149, box, settings);
        // 1149 is 149 ms after the comments' time, still inside the window, so only the ids
        // already taken keep this second run silent.
        pass.run(painter, store.commentsForRenderer(), 1149, box, settings);
        QCOMPARE(spoken, (QStringList{"hello", "five as text", "five"}));
        // A seek that lands 200 ms after a comment skips it; seeking back does not read again.
        pass.run(painter, store.commentsForRenderer(), 3200, box, settings);
        pass.run(painter, store.commentsForRenderer(), 900, box, settings);
        pass.run(painter, store.commentsForRenderer(), 1000, box, settings);
        // Still three: "later" was 200 ms old at 3200, and at 1000 the first three comments were
        // in their window again but had been read.
        QCOMPARE(spoken.size(), 3);
        speechOn = false; // speech off: ids are still taken
        pass.run(painter, store.commentsForRenderer(), 3000, box, settings);
        // wasSpoken tells that the id was taken, not that anything was heard: speech is off here
        // and spoken did not grow.
        QVERIFY(pass.speech().wasSpoken(store.comments()[3].id));
        pass.speech().resetSpokenIds();
        QVERIFY(!pass.speech().wasSpoken(store.comments()[3].id));
    }
};

// The application object must exist before fonts are used and outlive the test. qExec returns the
// number of failed tests, so the exit code is 0 only when none failed.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    CommentDrawingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_comment_drawing.moc"
