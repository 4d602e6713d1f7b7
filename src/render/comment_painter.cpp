#include "comment_painter.h"

#include "frame_geometry.h"
#include "gaussian_blur.h"
#include "look_painter.h"
#include "pixel_blend.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace lumaflux {

namespace {
// The three stops of the rainbow gradient, interpolated in RGB.
struct RainbowStops {
    explicit RainbowStops(double hue)
    {
        for (int i = 0; i < 3; ++i) {
            stops[i] = QColor::fromHslF(float(std::fmod(hue + 120 * i, 360.0) / 360), 1.f, 0.6f).toRgb();
            rgb[i] = stops[i].rgb();
        }
    }
    // The same as an opaque premultiplied pixel, with 8-bit fractions.
    QRgb pixelAt(double t) const
    {
        t = std::clamp(t, 0.0, 1.0);
        const int i = t < 0.5 ? 0 : 1;
        const int f = int((t - 0.5 * i) * 2 * 256 + 0.5);
        const QRgb a = rgb[i];
        const QRgb b = rgb[i + 1];
        auto mix = [f](int x, int y) { return x + (((y - x) * f + 128) >> 8); };
        return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
    }
    QColor at(double t) const
    {
        t = std::clamp(t, 0.0, 1.0);
        const int i = t < 0.5 ? 0 : 1;
        const double f = (t - 0.5 * i) / 0.5;
        const QColor& a = stops[i];
        const QColor& b = stops[i + 1];
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f),
            float(a.greenF() + (b.greenF() - a.greenF()) * f), float(a.blueF() + (b.blueF() - a.blueF()) * f));
    }
    QColor stops[3];
    QRgb rgb[3];
};
} // namespace

QColor rainbowColorAt(double hue, double t)
{
    return RainbowStops(hue).at(t);
}

QLinearGradient rainbowGradient(double hue, QPointF from, double width)
{
    QLinearGradient gradient(from, QPointF(from.x() + width, from.y()));
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0, QColor::fromHslF(float(hue / 360), 1.f, 0.6f));
    gradient.setColorAt(0.5, QColor::fromHslF(float(std::fmod(hue + 120, 360.0) / 360), 1.f, 0.6f));
    gradient.setColorAt(1, QColor::fromHslF(float(std::fmod(hue + 240, 360.0) / 360), 1.f, 0.6f));
    return gradient;
}

void CommentPainter::drawDirect(QPainter& painter, const CommentPaint& paint)
{
    painter.save();
    painter.setTransform(paint.transform, true);
    painter.setOpacity(painter.opacity() * paint.opacity);
    if (!paint.chars.empty()) {
        for (const PlacedChar& ch : paint.chars)
            paintTextLook(painter, textPath(paint.font, ch.text, ch.origin), paint.look);
    } else {
        const QPainterPath path = textPath(paint.font, paint.text, paint.origin);
        const ColourGlyphs colour = findColourGlyphs(paint.font, paint.text, paint.origin);
        if (paint.rainbow) {
            const QBrush brush(rainbowGradient(paint.rainbowHue, paint.origin, paint.textWidth));
            paintTextLook(painter, path, paint.look, &brush, LookLayers::All, &colour);
        } else {
            paintTextLook(painter, path, paint.look, nullptr, LookLayers::All, &colour);
        }
    }
    painter.restore();
}

// The smallest rectangle holding every pixel that is not fully transparent (empty if none).
static QRect inkRect(const QImage& image)
{
    const int bytesPerPixel = image.depth() / 8;
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = bytesPerPixel == 1 ? row[x] != 0 : qAlpha(reinterpret_cast<const QRgb*>(row)[x]) != 0;
            if (!ink)
                continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Keeps `rect` of the sprite's image.
static void cropTo(Sprite& sprite, const QRect& rect)
{
    if (rect == sprite.image.rect())
        return;
    sprite.image = sprite.image.copy(rect);
    sprite.offset += rect.topLeft();
}

// Cuts away fully transparent borders: every pixel of a sprite is composed in
// every frame it is drawn.
static void cropToInk(Sprite& sprite)
{
    const QRect ink = inkRect(sprite.image);
    if (!ink.isEmpty())
        cropTo(sprite, ink);
}

static Sprite blankSprite(QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    Sprite sprite;
    sprite.image = QImage(1, 1, format);
    sprite.image.fill(0);
    return sprite;
}

// The fill over its own glow, both in the comment's colour.
static uint fillOverGlow(uint fill, uint glow)
{
    return fill + (glow * (255 - fill) + 127) / 255;
}

// The pixels a sprite of the look may touch, relative to the text's origin.
static QRect spriteRect(const QPainterPath& path, const ColourGlyphs& colour, const TextLook& look, SpriteKind kind)
{
    QRectF bounds = path.boundingRect();
    if (kind == SpriteKind::ColourGlyphs)
        bounds = colour.bounds();
    else if (!colour.empty() && kind != SpriteKind::FillMask)
        bounds |= colour.bounds();
    if (kind != SpriteKind::FillMask && kind != SpriteKind::ColourGlyphs) {
        const double widest = std::max(look.outlineWidth, look.secondOutline ? look.secondOutlineWidth : 0.0);
        bounds |= QPainterPathStroker(outlinePen(Qt::black, widest)).createStroke(path).boundingRect();
        if (look.shadow.active()) {
            const int pad = blurPadding(look.shadow.blur / 2) + 1;
            const QRectF cast = bounds.adjusted(-pad, -pad, pad, pad).translated(look.shadow.offsetX, look.shadow.offsetY);
            bounds |= cast;
        }
    }
    return QRect(QPoint(int(std::floor(bounds.left())) - 1, int(std::floor(bounds.top())) - 1),
        QPoint(int(std::ceil(bounds.right())) + 1, int(std::ceil(bounds.bottom())) + 1));
}

// A glowing look's three layers (the outline's glow, the black outline, the fill
// over its own glow) folded into how much they hide and how much of that is black.
Sprite buildGlowShade(const QString& text, const QFont& font, const TextLook& look)
{
    auto withPart = [](Sprite cover, Sprite dark) {
        cover.part = std::make_shared<const Sprite>(std::move(dark));
        return cover;
    };
    const QPainterPath path = textPath(font, text, QPointF(0, 0));
    const QRect pixels = spriteRect(path, findColourGlyphs(font, text, QPointF(0, 0)), look, SpriteKind::GlowCover);
    if (text.isEmpty() || pixels.isEmpty())
        return withPart(blankSprite(QImage::Format_Alpha8), blankSprite(QImage::Format_Alpha8));
    auto paintMask = [&](const std::function<void(QPainter&)>& draw) {
        QImage mask(pixels.size(), QImage::Format_Alpha8);
        mask.fill(0);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-pixels.topLeft());
        draw(p);
        return mask;
    };
    const QImage outline = paintMask([&](QPainter& p) { p.strokePath(path, outlinePen(Qt::white, look.outlineWidth)); });
    const QImage fill = paintMask([&](QPainter& p) { p.fillPath(path, Qt::white); });
    QImage glow = outline.copy();
    gaussianBlurAlpha(glow, look.shadow.blur / 2);
    QImage fillGlow = fill.copy();
    gaussianBlurAlpha(fillGlow, look.shadow.blur / 2);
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
    cropToInk(cover);
    // The dark part lies on the outline; at every blur it keeps the outline's
    // rectangle, so that two blurs' dark parts mix pixel by pixel.
    const QRect outlineInk = inkRect(outline);
    if (outlineInk.isEmpty())
        return withPart(std::move(cover), blankSprite(QImage::Format_Alpha8));
    cropTo(dark, outlineInk);
    return withPart(std::move(cover), std::move(dark));
}

Sprite buildSprite(const QString& text, const QFont& font, const TextLook& look, SpriteKind kind, int layer)
{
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
    Sprite sprite;
    sprite.offset = pixels.topLeft();
    const bool mask = kind == SpriteKind::FillMask || kind == SpriteKind::GlowMask || kind == SpriteKind::FillGlowMask;
    const QImage::Format format = mask ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied;
    sprite.image = QImage(pixels.size(), format);
    sprite.image.fill(Qt::transparent);
    QPainter p(&sprite.image);
    p.setRenderHint(QPainter::Antialiasing); // the masks too: their edges are the comment's edges
    p.translate(-pixels.topLeft());
    switch (kind) {
    case SpriteKind::Full: paintTextLook(p, path, look, nullptr, LookLayers::All, &colour); break;
    case SpriteKind::BelowFill: paintTextLook(p, path, look, nullptr, LookLayers::BelowFill); break;
    case SpriteKind::Layer: paintLookOp(p, path, look, lookOps(look).at(size_t(layer)), nullptr, &colour); break;
    case SpriteKind::GlowMask: {
        p.strokePath(path, outlinePen(Qt::white, layer == 1 ? look.secondOutlineWidth : look.outlineWidth));
        p.end();
        gaussianBlurAlpha(sprite.image, look.shadow.blur / 2);
        break;
    }
    case SpriteKind::FillGlowMask: {
        p.fillPath(path, Qt::white);
        p.end();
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
        TextLook white = look;
        white.fillColor = Qt::white;
        paintTextLook(p, path, white, nullptr, LookLayers::FillOnly);
        break;
    }
    }
    if (p.isActive())
        p.end();
    cropToInk(sprite);
    return sprite;
}

SpriteKey CommentPainter::keyFor(
    const QString& text, const CommentPaint& paint, const TextLook& look, SpriteKind kind, int layer)
{
    SpriteKey key{text, paint.fontSize, paint.familyId, look, kind, layer};
    if (kind == SpriteKind::FillMask || kind == SpriteKind::ColourGlyphs) {
        // The mask and the emoji do not depend on colours or outlines.
        key.look = TextLook{};
    } else if (kind == SpriteKind::GlowMask || kind == SpriteKind::FillGlowMask || kind == SpriteKind::Outlines
        || kind == SpriteKind::GlowCover) {
        // Colours that the sprite does not hold do not tell sprites apart,
        // nor does the glow's blur the outlines, which leave it out.
        key.look.fillColor = key.look.shadow.color = Qt::white;
        if (kind != SpriteKind::Outlines)
            key.look.outlineColor = Qt::white;
        if (kind == SpriteKind::Outlines)
            key.look.shadow = ShadowSpec{};
    }
    return key;
}

Sprite CommentPainter::make(const SpriteKey& key, const CommentPaint& paint)
{
    QElapsedTimer timer;
    timer.start();
    Sprite made = buildSprite(key.text, paint.font, key.look, key.kind, key.layer);
    m_buildMsThisFrame += double(timer.nsecsElapsed()) / 1e6;
    m_pieceLayouts.remove(PieceLayoutKey{key.text, key.fontSize, key.familyId});
    return m_cache.insert(key, std::move(made));
}

CommentPainter::GlowShade CommentPainter::glowShade(const CommentPaint& paint, const TextLook& look)
{
    const SpriteKey key = keyFor(paint.text, paint, look, SpriteKind::GlowCover, 0);
    if (const Sprite* cover = m_cache.find(key))
        return {*cover, *cover->part};
    QElapsedTimer timer;
    timer.start();
    Sprite made = buildGlowShade(paint.text, paint.font, look);
    m_buildMsThisFrame += double(timer.nsecsElapsed()) / 1e6;
    m_pieceLayouts.remove(PieceLayoutKey{paint.text, paint.fontSize, paint.familyId});
    const Sprite& cover = m_cache.insert(key, std::move(made));
    return {cover, *cover.part};
}

Sprite CommentPainter::sprite(
    const QString& text, const CommentPaint& paint, const TextLook& look, SpriteKind kind, int layer)
{
    const SpriteKey key = keyFor(text, paint, look, kind, layer);
    if (const Sprite* hit = m_cache.find(key))
        return *hit;
    return make(key, paint);
}

void CommentPainter::queueSprite(const QString& text, const CommentPaint& paint, const TextLook& look, SpriteKind kind,
    int layer, QPoint at, uint alpha)
{
    const SpriteKey key = keyFor(text, paint, look, kind, layer);
    Sprite found;
    if (const Sprite* hit = m_cache.find(key)) {
        found = *hit;
    } else {
        // Every frame makes one sprite at least.
        if (m_buildMsThisFrame > m_buildBudgetMs && text.size() > 1 && !look.shadow.active()) {
            queuePieces(text, paint, look, kind, layer, at, alpha);
            return;
        }
        found = make(key, paint);
    }
    m_compositor.addImage(found, at + found.offset, alpha);
}

// Where each character cluster of a text starts, in whole pixels. A copy:
// making a piece's sprite drops layouts from the table.
std::vector<CommentPainter::PlacedCluster> CommentPainter::pieceLayout(const QString& text, const CommentPaint& paint)
{
    const PieceLayoutKey key{text, paint.fontSize, paint.familyId};
    if (const auto it = m_pieceLayouts.constFind(key); it != m_pieceLayouts.cend())
        return *it;
    if (m_pieceLayouts.size() > 4096)
        m_pieceLayouts.clear();
    std::vector<PlacedCluster> clusters;
    if (mayHoldColourGlyphs(text)) {
        for (const ClusterPen& c : clusterPens(paint.font, text))
            clusters.push_back(PlacedCluster{c.text, int(near(c.pen))});
        return *m_pieceLayouts.insert(key, std::move(clusters));
    }
    // One line laid out once gives every pen position.
    QTextLayout layout(text, paint.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0; finder.toNextBoundary() != -1;) {
        const qsizetype end = finder.position();
        const QString cluster = text.mid(start, end - start);
        if (!cluster.trimmed().isEmpty())
            clusters.push_back(PlacedCluster{cluster, int(near(line.cursorToX(int(start))))});
        start = end;
    }
    return *m_pieceLayouts.insert(key, std::move(clusters));
}

// A comment whose sprite is not made yet, drawn from the sprites of its
// characters at whole-pixel pen positions, one drawing operation at a time
// (every outline pass of every character, then every fill) so that it layers
// like the text drawn whole. Characters recur, so their pieces are mostly cached.
void CommentPainter::queuePieces(const QString& text, const CommentPaint& paint, const TextLook& look, SpriteKind kind,
    int layer, QPoint at, uint alpha)
{
    ++m_piecedThisFrame;
    const int ops = int(lookOps(look).size());
    const int firstOp = kind == SpriteKind::Layer ? layer : 0;
    const int lastOp = kind == SpriteKind::Layer ? layer : ops - (kind == SpriteKind::BelowFill ? 2 : 1);
    const std::vector<PlacedCluster> clusters = pieceLayout(text, paint);
    for (int op = firstOp; op <= lastOp; ++op) {
        for (const PlacedCluster& cluster : clusters) {
            const Sprite piece = sprite(cluster.text, paint, look, SpriteKind::Layer, op);
            m_compositor.addImage(piece, at + QPoint(cluster.pen, 0) + piece.offset, alpha);
        }
    }
}

// The surface itself when sprites can be blended straight into it: a
// premultiplied image painted without transform or fading.
static QImage* blitTarget(QPainter& painter)
{
    auto* image = dynamic_cast<QImage*>(painter.device());
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied || painter.opacity() != 1
        || painter.worldTransform().type() != QTransform::TxNone)
        return nullptr;
    return image;
}

static QPoint wholePixel(QPointF p)
{
    return QPoint(int(near(p.x())), int(near(p.y())));
}

static uint alpha255(double opacity)
{
    return uint(std::clamp(near(opacity * 255), 0.0, 255.0));
}

// The swelling glow. Its blur changes every frame, so glows are prepared at a
// few levels 5 reference units apart and each frame mixes the two levels
// around its blur. In drawing order: each outline's glow, that outline, then
// the fill over its own glow. With one black outline and the glow in the
// fill's colour (the usual look), the three layers go in one mask with a black part.
void CommentPainter::queueNeon(const CommentPaint& paint, QPoint at)
{
    constexpr int kLevels = 4; // 5, 10, 15 and 20 reference units
    const double step = 5 * paint.scaleRatio;
    auto atLevel = [&](int level) {
        TextLook l = paint.look;
        l.shadow.blur = level * step;
        return l;
    };
    const QRgb glowColor = qPremultiply(paint.look.shadow.color.rgba());
    const QRgb fillColor = qPremultiply(paint.look.fillColor.rgba());
    // One black outline between glows of the fill's colour: the three layers
    // are folded into one mask with a black part.
    const bool shaded = !paint.look.secondOutline && glowColor == fillColor && qAlpha(fillColor) == 255
        && paint.look.outlineColor == QColor(Qt::black);
    auto madeAtLevel = [&](int level) {
        const TextLook l = atLevel(level);
        if (shaded)
            return m_cache.contains(keyFor(paint.text, paint, l, SpriteKind::GlowCover, 0));
        return m_cache.contains(keyFor(paint.text, paint, l, SpriteKind::GlowMask, 0))
            && m_cache.contains(keyFor(paint.text, paint, l, SpriteKind::FillGlowMask, 0));
    };
    const double position = std::clamp(paint.look.shadow.blur / step, 0.0, double(kLevels));
    // Level 0 is the glow's limit as the blur shrinks: the sharp shapes, hidden
    // under what they glow around.
    int lower = std::min(int(position), kLevels - 1);
    int upper = lower + 1;
    uint upperWeight = uint(std::lround((position - lower) * 256));
    if (position > 0 && m_buildMsThisFrame > m_buildBudgetMs
        && !(madeAtLevel(upper) && (lower == 0 || madeAtLevel(lower)))) {
        // Past the frame's making allowance (a storm of glowing comments): the
        // nearest level already made, or no glow; the glow catches up in later frames.
        int nearest = 0;
        for (int other = 1; other <= kLevels; ++other)
            if (madeAtLevel(other) && (nearest == 0 || std::abs(other - position) < std::abs(nearest - position)))
                nearest = other;
        lower = upper = nearest;
        upperWeight = 256;
    }
    if (upper == 0 || position == 0) {
        TextLook look = paint.look;
        look.shadow = ShadowSpec{};
        queueSprite(paint.text, paint, look, SpriteKind::Full, 0, at);
        return;
    }
    const TextLook lowLook = atLevel(lower);
    const TextLook highLook = atLevel(upper);
    if (shaded) {
        const GlowShade high = glowShade(paint, highLook);
        MaskMix cover{high.cover, at + high.cover.offset, {}, {}, upperWeight};
        MaskMix dark{high.dark, at + high.dark.offset, {}, {}, upperWeight};
        if (upperWeight < 256) {
            // The narrower glow lies inside the wider one, and the dark parts
            // keep the outline's rectangle at every blur, as mixing needs.
            const GlowShade low = glowShade(paint, lowLook);
            cover.low = low.cover;
            cover.lowAt = at + low.cover.offset;
            dark.low = low.dark;
            dark.lowAt = at + low.dark.offset;
        }
        m_compositor.addShadedMix(cover, dark, fillColor);
        queueColourGlyphs(paint, at);
        return;
    }
    auto queueGlow = [&](SpriteKind kind, int layer, QRgb color) {
        const Sprite high = sprite(paint.text, paint, highLook, kind, layer);
        if (upperWeight >= 256) {
            m_compositor.addTint(high, at + high.offset, color);
            return;
        }
        const Sprite low = sprite(paint.text, paint, lowLook, kind, layer);
        m_compositor.addTintMix(high, at + high.offset, low, at + low.offset, upperWeight, color);
    };
    auto queueOutlines = [&](int which) {
        const Sprite outlines = sprite(paint.text, paint, paint.look, SpriteKind::Outlines, which);
        m_compositor.addImage(outlines, at + outlines.offset);
    };
    queueGlow(SpriteKind::GlowMask, 0, glowColor);
    if (paint.look.secondOutline) {
        // "double": the black outline glows too, over the white one.
        queueOutlines(1);
        queueGlow(SpriteKind::GlowMask, 1, glowColor);
        queueOutlines(2);
    } else {
        queueOutlines(0);
    }
    queueGlow(SpriteKind::FillGlowMask, 0, fillColor);
    queueColourGlyphs(paint, at);
}

// Colour emoji over a fill drawn from a mask, which holds only the text's outlines.
void CommentPainter::queueColourGlyphs(const CommentPaint& paint, QPoint at)
{
    if (!mayHoldColourGlyphs(paint.text))
        return;
    const Sprite emoji = sprite(paint.text, paint, paint.look, SpriteKind::ColourGlyphs);
    if (emoji.image.width() * emoji.image.height() > 1) // a 1 x 1 blank: no colour glyphs
        m_compositor.addImage(emoji, at + emoji.offset);
}

// Everything under the fill from a sprite, then the fill's mask in the
// gradient's colours, column by column.
void CommentPainter::queueRainbow(const CommentPaint& paint, QPoint at, QPointF origin)
{
    queueSprite(paint.text, paint, paint.look, SpriteKind::BelowFill, 0, at);
    const Sprite mask = sprite(paint.text, paint, paint.look, SpriteKind::FillMask);
    const RainbowStops stops(paint.rainbowHue);
    const double width = paint.textWidth;
    m_compositor.addColumns(mask, at + mask.offset, [&](int x0, QRgb* out, int n) {
        for (int i = 0; i < n; ++i)
            out[i] = stops.pixelAt(width > 0 ? (x0 + i + 0.5 - origin.x()) / width : 0.0);
    });
    queueColourGlyphs(paint, at);
}

// A glow's blur is in surface pixels, whatever the comment's scale: a sprite
// that is scaled when drawn is made with the blur that the scaling brings back
// to the glow's own. The blur is rounded to steps 10 % apart so that a pulsing
// comment needs only a few sprites (its glow is then within 5 % of its size).
TextLook CommentPainter::lookForScaling(const CommentPaint& paint)
{
    TextLook look = paint.look;
    const double scale = std::sqrt(std::abs(paint.transform.determinant()));
    if (!look.shadow.active() || look.shadow.blur <= 0 || scale <= 0)
        return look;
    const double step = std::log(1.1);
    look.shadow.blur *= std::exp(std::round(-std::log(scale) / step) * step);
    return look;
}

void CommentPainter::queue(const CommentPaint& paint)
{
    const bool translationOnly = paint.transform.type() <= QTransform::TxTranslate;
    const QPointF origin = paint.transform.map(paint.origin);
    const QPoint at = wholePixel(origin);
    const bool whole = paint.chars.empty() && paint.opacity == 1;
    if (paint.neon && whole && translationOnly) {
        queueNeon(paint, at);
        return;
    }
    if (paint.rainbow && whole && translationOnly) {
        queueRainbow(paint, at, origin);
        return;
    }
    const bool offsetShadow = paint.look.shadow.active()
        && (paint.look.shadow.offsetX != 0 || paint.look.shadow.offsetY != 0);
    if (paint.rainbow || (!translationOnly && offsetShadow)) {
        // A gradient that is turned or faded, or a shadow whose offset does not
        // turn or scale with the text: drawn from the glyph paths.
        m_compositor.addPainted(
            QRect(QPoint(0, 0), QSize(1 << 20, 1 << 20)), [paint](QPainter& painter) { drawDirect(painter, paint); });
        return;
    }
    const uint alpha = alpha255(paint.opacity);
    if (!paint.chars.empty()) {
        for (const PlacedChar& ch : paint.chars) {
            const Sprite s = sprite(ch.text, paint, paint.look, SpriteKind::Full);
            m_compositor.addImage(s, wholePixel(paint.transform.map(ch.origin)) + s.offset, alpha);
        }
    } else if (translationOnly && alpha < 255) {
        // The alpha applies to each outline, shadow and fill one after the
        // other, so the outline's inner half shows through a faded fill.
        const int layers = int(lookOps(paint.look).size());
        for (int layer = 0; layer < layers; ++layer)
            queueSprite(paint.text, paint, paint.look, SpriteKind::Layer, layer, at, alpha);
    } else if (translationOnly) {
        queueSprite(paint.text, paint, paint.look, SpriteKind::Full, 0, at);
    } else {
        const Sprite s = sprite(paint.text, paint, lookForScaling(paint), SpriteKind::Full);
        const QPointF topLeft = paint.origin + QPointF(s.offset);
        m_compositor.addTransformed(s, QTransform::fromTranslate(topLeft.x(), topLeft.y()) * paint.transform, alpha);
    }
}

void CommentPainter::draw(QPainter& painter, const CommentPaint& paint)
{
    QImage* target = m_mode == Mode::Cached ? blitTarget(painter) : nullptr;
    if (!target) {
        drawDirect(painter, paint);
        return;
    }
    if (m_compositor.active() && m_compositorTarget != target)
        m_compositor.finish(painter);
    if (!m_compositor.active()) {
        m_compositor.begin(*target);
        m_compositorTarget = target;
    }
    queue(paint);
    if (!m_inFrame)
        m_compositor.finish(painter);
}

void CommentPainter::endFrame(QPainter& painter)
{
    m_inFrame = false;
    if (m_compositor.active())
        m_compositor.finish(painter);
}

} // namespace lumaflux
