/*
 * Rasterises a comment's look into sprites, for a whole text or cell by cell. Both routes gather a
 * glyph path and the colour glyphs, bound the pixels the look may touch with spriteRect, and paint
 * them in paintSprite or, for GlowCover, in paintGlowShade. Coordinates are relative to the text's
 * origin throughout, and each crop moves the sprite's offset with its image, so trimming does not
 * shift what is drawn. Blurs made on the raster need neighbouring pixels, so a piece is painted
 * with a margin around its cell that is cut off afterwards.
 */
#include "render/sprite_builder.h"

#include "render/colour_glyphs.h"
#include "render/gaussian_blur.h"
#include "render/look_painter.h"
#include "render/pixel_blend.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <functional>

namespace lumaflux {

namespace {

// The smallest rectangle holding every pixel that is not fully transparent (empty if none).
QRect inkRect(const QImage& image)
{
    // One byte per pixel is read as plain alpha and any other depth as 32-bit QRgb, so only such
    // formats may be passed in.
    const int bytesPerPixel = image.depth() / 8;
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = bytesPerPixel == 1 ? row[x] != 0 : qAlpha(reinterpret_cast<const QRgb*>(row)[x]) != 0;
            if (!ink)
                continue;
            top = std::min(top, y);
            // Rows come in rising order, so the latest inked row is the lowest; bottom still at -1
            // after the loops means no ink was found.
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Keeps `rect` of the sprite's image.
void cropTo(Sprite& sprite, const QRect& rect)
{
    if (rect == sprite.image.rect())
        return;
    sprite.image = sprite.image.copy(rect);
    // The rectangle is in the image's own pixels: an offset of (-10, -40) cropped at (3, 5)
    // becomes (-7, -35).
    sprite.offset += rect.topLeft();
}

// Cuts away fully transparent borders: every pixel of a sprite is composed in
// every frame it is drawn.
void cropToInk(Sprite& sprite)
{
    const QRect ink = inkRect(sprite.image);
    if (!ink.isEmpty())
        cropTo(sprite, ink);
}

Sprite blankSprite(QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    // One transparent pixel stands for nothing to draw, so callers still get an image with a size
    // and a format.
    Sprite sprite;
    sprite.image = QImage(1, 1, format);
    sprite.image.fill(0);
    return sprite;
}

// The fill over its own glow, both in the comment's colour.
uint fillOverGlow(uint fill, uint glow)
{
    // The glow shows only through what the fill leaves open, rounded to the nearest step: fill 128
    // over glow 128 gives 128 + 64 = 192. With both inputs within 0 to 255 the sum cannot pass
    // 255.
    return fill + (glow * (255 - fill) + 127) / 255;
}

// The pixels a sprite of the look may touch, relative to the text's origin.
QRect spriteRect(const QPainterPath& path, const ColourGlyphs& colour, const TextLook& look, SpriteKind kind)
{
    QRectF bounds = path.boundingRect();
    if (kind == SpriteKind::ColourGlyphs)
        bounds = colour.bounds();
    else if (!colour.empty() && kind != SpriteKind::FillMask)
        bounds |= colour.bounds();
    if (kind != SpriteKind::FillMask && kind != SpriteKind::ColourGlyphs) {
        const double widest = std::max(look.outlineWidth, look.secondOutline ? look.secondOutlineWidth : 0.0);
        // The outlines are centred on the path, so the wider pen alone bounds them both.
        bounds |= QPainterPathStroker(outlinePen(Qt::black, widest)).createStroke(path).boundingRect();
        if (look.shadow.active()) {
            const int pad = blurPadding(look.shadow.blur / 2) + 1;
            // The shadow is cast by the outlined shape, so its rectangle is taken from the bounds
            // after the stroke has been added, and joined to them because both are drawn.
            const QRectF cast = bounds.adjusted(-pad, -pad, pad, pad).translated(look.shadow.offsetX, look.shadow.offsetY);
            bounds |= cast;
        }
    }
    // One spare pixel on each side leaves room for anti-aliased edges. QRect's corners are
    // inclusive: bounds from 2.3 to 7.6 give pixels 1 to 9.
    return QRect(QPoint(int(std::floor(bounds.left())) - 1, int(std::floor(bounds.top())) - 1),
        QPoint(int(std::ceil(bounds.right())) + 1, int(std::ceil(bounds.bottom())) + 1));
}

Sprite withPart(Sprite cover, Sprite dark)
{
    // The part is shared as const from here on, so both sprites must have been cropped before this
    // call.
    cover.part = std::make_shared<const Sprite>(std::move(dark));
    return cover;
}

// A glowing look's three layers (the outline's glow, the black outline, the fill
// over its own glow) folded into how much they hide and how much of that is
// black, painted over `pixels` and kept within `keep`.
Sprite paintGlowShade(const QPainterPath& path, const TextLook& look, const QRect& pixels, const QRect& keep)
{
    // Each mask has the same size and origin, so one x and y means the same pixel in all four when
    // they are folded together.
    auto paintMask = [&](const std::function<void(QPainter&)>& draw) {
        QImage mask(pixels.size(), QImage::Format_Alpha8);
        mask.fill(0);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-pixels.topLeft());
        draw(p);
        return mask;
    };
    QImage outline = paintMask([&](QPainter& p) { p.strokePath(path, outlinePen(Qt::white, look.outlineWidth)); });
    const QImage fill = paintMask([&](QPainter& p) { p.fillPath(path, Qt::white); });
    // The blur works in place, and the sharp outline is needed again for the shading and for its
    // ink rectangle.
    QImage glow = outline.copy();
    gaussianBlurAlpha(glow, look.shadow.blur / 2);
    QImage fillGlow = fill.copy();
    gaussianBlurAlpha(fillGlow, look.shadow.blur / 2);
    // Neither image is filled first, because the loop below writes each of their pixels.
    Sprite cover{QImage(pixels.size(), QImage::Format_Alpha8), pixels.topLeft(), nullptr};
    Sprite dark{QImage(pixels.size(), QImage::Format_Alpha8), pixels.topLeft(), nullptr};
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* o = outline.constScanLine(y);
        const uchar* f = fill.constScanLine(y);
        const uchar* g = glow.constScanLine(y);
        const uchar* fg = fillGlow.constScanLine(y);
        uchar* c = cover.image.scanLine(y);
        uchar* d = dark.image.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            const Shade shade = glowLayersShade(g[x], o[x], fillOverGlow(f[x], fg[x]));
            c[x] = shade.cover;
            d[x] = shade.dark;
        }
    }
    // A piece keeps its cell; its outline's ink is the outline's within the cell.
    const QRect kept = (keep & pixels).translated(-pixels.topLeft());
    // The callers see to it that keep and pixels overlap, so there is something left to crop to.
    // Cover, dark and outline are all cut to the same rectangle, which lets the outline's ink,
    // measured below, be applied to the dark part unchanged.
    cropTo(cover, kept);
    cropTo(dark, kept);
    if (kept != outline.rect())
        outline = outline.copy(kept);
    cropToInk(cover);
    // The dark part lies on the outline; at every blur it keeps the outline's
    // rectangle, so that two blurs' dark parts mix pixel by pixel.
    const QRect outlineInk = inkRect(outline);
    if (outlineInk.isEmpty())
        return withPart(std::move(cover), blankSprite(QImage::Format_Alpha8));
    cropTo(dark, outlineInk);
    return withPart(std::move(cover), std::move(dark));
}

// A look painted over `pixels` (from the text's origin) and kept within `keep`.
Sprite paintSprite(const QPainterPath& path, const ColourGlyphs& colour, const TextLook& look, SpriteKind kind,
    int layer, const QRect& pixels, const QRect& keep)
{
    Sprite sprite;
    sprite.offset = pixels.topLeft();
    const bool mask = kind == SpriteKind::FillMask || kind == SpriteKind::GlowMask || kind == SpriteKind::FillGlowMask;
    const QImage::Format format = mask ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied;
    sprite.image = QImage(pixels.size(), format);
    sprite.image.fill(Qt::transparent);
    QPainter p(&sprite.image);
    p.setRenderHint(QPainter::Antialiasing); // the masks too: their edges are the comment's edges
    // Moves the text's origin into the image: for pixels starting at (-3, -40) it lands on image
    // pixel (3, 40).
    p.translate(-pixels.topLeft());
    switch (kind) {
    case SpriteKind::Full: paintTextLook(p, path, look, nullptr, LookLayers::All, &colour); break;
    case SpriteKind::BelowFill: paintTextLook(p, path, look, nullptr, LookLayers::BelowFill); break;
    // Here layer is an index into the operations lookOps gives for this look, so it must come from
    // the same look.
    case SpriteKind::Layer: paintLookOp(p, path, look, lookOps(look).at(size_t(layer)), nullptr, &colour); break;
    case SpriteKind::GlowMask: {
        p.strokePath(path, outlinePen(Qt::white, layer == 1 ? look.secondOutlineWidth : look.outlineWidth));
        // The painter must let go of the image before the blur rewrites its pixels; the check
        // after the switch then skips the second end.
        p.end();
        gaussianBlurAlpha(sprite.image, look.shadow.blur / 2);
        break;
    }
    case SpriteKind::FillGlowMask: {
        p.fillPath(path, Qt::white);
        p.end();
        // The blur overwrites the sprite's image, so the sharp fill is kept aside to be laid over
        // its own glow.
        const QImage sharp = sprite.image.copy();
        gaussianBlurAlpha(sprite.image, look.shadow.blur / 2);
        for (int y = 0; y < sharp.height(); ++y) {
            const uchar* f = sharp.constScanLine(y);
            uchar* g = sprite.image.scanLine(y);
            for (int x = 0; x < sharp.width(); ++x)
                g[x] = uchar(fillOverGlow(f[x], g[x]));
        }
        break;
    }
    case SpriteKind::GlowCover: break; // made above
    case SpriteKind::Outlines: {
        if (layer == 2) { // the second outline alone
            p.setRenderHint(QPainter::Antialiasing);
            p.strokePath(path, outlinePen(Qt::black, look.secondOutlineWidth));
            break;
        }
        // A copy of the look without its shadow leaves just the outlines; layer 0 draws the second
        // one only if the look has it.
        TextLook outlines = look;
        outlines.shadow = ShadowSpec{};
        outlines.secondOutline = outlines.secondOutline && layer == 0; // layer 1: the first alone
        paintTextLook(p, path, outlines, nullptr, LookLayers::BelowFill);
        break;
    }
    case SpriteKind::ColourGlyphs: {
        p.setFont(colour.font);
        for (const ColourGlyph& g : colour.glyphs)
            p.drawText(g.origin, g.text);
        break;
    }
    case SpriteKind::FillMask: {
        // An opaque white fill makes the mask hold bare coverage, whatever opacity the comment's
        // own colour has.
        TextLook white = look;
        white.fillColor = Qt::white;
        paintTextLook(p, path, white, nullptr, LookLayers::FillOnly);
        break;
    }
    }
    if (p.isActive())
        p.end();
    const QRect kept = (keep & pixels).translated(-pixels.topLeft());
    // The blur margin goes first, then the transparent borders, so ink in the margin cannot widen
    // the result beyond the cell.
    cropTo(sprite, kept);
    cropToInk(sprite);
    return sprite;
}

// Room around a piece's cell for a blur made on the sprite itself: every pixel
// of the cell is blurred from the pixels this close.
int blurMargin(const TextLook& look, SpriteKind kind)
{
    // Only the kinds passed through gaussianBlurAlpha here need the margin. Without it the blur
    // would miss ink just beyond the cell, and seams would show between neighbouring pieces.
    const bool blurred = kind == SpriteKind::GlowMask || kind == SpriteKind::FillGlowMask
        || kind == SpriteKind::GlowCover;
    return blurred ? blurPadding(look.shadow.blur / 2) + 2 : 0;
}

int floorDiv(int a, int b)
{
    // Plain division rounds towards zero and would put pixel -1 in cell 0. With b = 128, -1 and
    // -128 both give -1, and -129 gives -2; b must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

// Blank or painted, the result carries a dark part, so both are Alpha8 in either case. Colour
// glyphs only widen the rectangle here; they are not painted into the shade.
Sprite buildGlowShade(const QString& text, const QFont& font, const TextLook& look)
{
    const QPainterPath path = textPath(font, text, QPointF(0, 0));
    const QRect pixels = spriteRect(path, findColourGlyphs(font, text, QPointF(0, 0)), look, SpriteKind::GlowCover);
    if (text.isEmpty() || pixels.isEmpty())
        return withPart(blankSprite(QImage::Format_Alpha8), blankSprite(QImage::Format_Alpha8));
    return paintGlowShade(path, look, pixels, pixels);
}

Sprite buildSprite(const QString& text, const QFont& font, const TextLook& look, SpriteKind kind, int layer)
{
    // paintSprite draws nothing for GlowCover, so that kind has to branch off before it.
    if (kind == SpriteKind::GlowCover)
        return buildGlowShade(text, font, look);
    const QPainterPath path = textPath(font, text, QPointF(0, 0));
    const ColourGlyphs colour = findColourGlyphs(font, text, QPointF(0, 0));
    const QRect pixels = spriteRect(path, colour, look, kind);
    if (text.isEmpty() || pixels.isEmpty() || (kind == SpriteKind::ColourGlyphs && colour.empty())) {
        Sprite blank = blankSprite();
        blank.offset = pixels.topLeft();
        return blank;
    }
    return paintSprite(path, colour, look, kind, layer, pixels, pixels);
}

QRect pieceCell(QPoint piece)
{
    // Piece (2, 0) covers x 256 to 383 and y -384 to 127; piece (-1, 1) covers x -128 to -1 and y
    // 128 to 639.
    return QRect(piece.x() * kPieceWidth, kPieceTop + piece.y() * kPieceHeight, kPieceWidth, kPieceHeight);
}

std::vector<QPoint> piecesMeeting(const QRect& area)
{
    std::vector<QPoint> pieces;
    if (area.isEmpty())
        return pieces;
    // QRect's right and bottom are inclusive, so they name the last cells directly: x -5 to 130
    // with y -40 to 10 meets columns -1 to 1 of row 0, three pieces.
    const int firstRow = floorDiv(area.top() - kPieceTop, kPieceHeight);
    const int lastRow = floorDiv(area.bottom() - kPieceTop, kPieceHeight);
    const int firstColumn = floorDiv(area.left(), kPieceWidth);
    const int lastColumn = floorDiv(area.right(), kPieceWidth);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            pieces.emplace_back(column, row);
    return pieces;
}

double widestPen(const TextLook& look)
{
    return std::max(look.outlineWidth, look.secondOutline ? look.secondOutlineWidth : 0.0);
}

double shadowReach(const ShadowSpec& shadow)
{
    if (!shadow.active())
        return 0;
    // One distance serves all four sides, so the larger offset counts whatever its sign: 3 and -5
    // give 5, plus the blur's padding and a pixel for rounding.
    return std::max(std::abs(shadow.offsetX), std::abs(shadow.offsetY)) + blurPadding(shadow.blur / 2) + 1;
}

PieceReach pieceReach(QPoint piece, const TextLook& look, SpriteKind kind)
{
    const bool filledOnly = kind == SpriteKind::FillMask || kind == SpriteKind::FillGlowMask
        || kind == SpriteKind::ColourGlyphs;
    // The blur's margin, a shadow cast from beyond the cell, and the anti-aliased edge.
    const double reach = blurMargin(look, kind) + shadowReach(look.shadow) + 1;
    // Neighbouring cells' areas overlap, so a glyph near a border is painted into each piece it
    // reaches.
    return PieceReach{QRectF(pieceCell(piece)).adjusted(-reach, -reach, reach, reach), filledOnly ? 0 : widestPen(look)};
}

Sprite buildSpritePiece(const GlyphStrip& strip, const TextLook& look, SpriteKind kind, int layer, QPoint piece)
{
    const PieceReach reach = pieceReach(piece, look, kind);
    const QPainterPath path = kind == SpriteKind::ColourGlyphs ? QPainterPath()
                                                               : strip.pathWithin(reach.area, reach.penWidth);
    const ColourGlyphs colour = strip.colourWithin(reach.area);
    const QRect cell = pieceCell(piece);
    const int margin = blurMargin(look, kind);
    // Clipping to the cell and its margin bounds the raster however long the text is. With no
    // glyphs the rectangle stays empty, since spriteRect would still return a few pixels around
    // the origin for an empty path.
    const QRect pixels = path.isEmpty() && colour.empty()
        ? QRect()
        : spriteRect(path, colour, look, kind) & cell.adjusted(-margin, -margin, margin, margin);
    // Pixels lying only in the margin leave nothing to keep in the cell, which would break the
    // overlap the painting functions rely on.
    const bool blank = (pixels & cell).isEmpty() || (kind == SpriteKind::ColourGlyphs && colour.empty());
    if (kind == SpriteKind::GlowCover) {
        if (blank)
            return withPart(blankSprite(QImage::Format_Alpha8), blankSprite(QImage::Format_Alpha8));
        return paintGlowShade(path, look, pixels, cell);
    }
    if (blank) {
        Sprite none = blankSprite();
        none.offset = cell.topLeft();
        return none;
    }
    return paintSprite(path, colour, look, kind, layer, pixels, cell);
}

} // namespace lumaflux
