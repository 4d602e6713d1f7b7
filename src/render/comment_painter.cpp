#include "render/comment_painter.h"

#include "render/frame_geometry.h"
#include "render/look_painter.h"
#include "render/pixel_blend.h"

#include <QElapsedTimer>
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

bool drawnInPieces(const CommentPaint& paint)
{
    // Past these, outlining the whole text at once costs more than a frame.
    constexpr qsizetype kPiecedUnits = 64;
    constexpr double kPiecedWidth = 2048;
    const double width = paint.textWidth > 0 ? paint.textWidth : double(paint.text.size()) * paint.font.pixelSize();
    return paint.text.size() > kPiecedUnits || width > kPiecedWidth;
}

QRectF paintableArea(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return {};
    QRectF area(0, 0, device->width(), device->height());
    if (painter.hasClipping())
        area &= painter.worldTransform().mapRect(painter.clipBoundingRect());
    bool invertible = false;
    const QTransform toPainter = painter.worldTransform().inverted(&invertible);
    return invertible ? toPainter.mapRect(area) : QRectF();
}

void CommentPainter::drawDirect(QPainter& painter, const CommentPaint& paint)
{
    painter.save();
    painter.setTransform(paint.transform, true);
    painter.setOpacity(painter.opacity() * paint.opacity);
    if (!paint.chars.empty()) {
        for (const PlacedChar& ch : paint.chars) {
            ColourGlyphs colour = findColourGlyphs(paint.font, ch.text, ch.origin);
            paintTextLook(
                painter, textPath(paint.font, ch.text, ch.origin), paint.look, nullptr, LookLayers::All, &colour);
        }
    } else {
        QPainterPath path;
        ColourGlyphs colour;
        if (drawnInPieces(paint)) {
            // Only the glyphs that paint where the painter can draw.
            const auto strip = glyphStrip(paint.font, paint.text);
            const double scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
            const double cast = shadowReach(paint.look.shadow) / std::max(scale, 1e-3);
            const QRectF area = paintableArea(painter).translated(-paint.origin).adjusted(-cast, -cast, cast, cast);
            path = strip->pathWithin(area, widestPen(paint.look)).translated(paint.origin);
            colour = strip->colourWithin(area);
            for (ColourGlyph& glyph : colour.glyphs)
                glyph.origin += paint.origin;
        } else {
            path = textPath(paint.font, paint.text, paint.origin);
            colour = findColourGlyphs(paint.font, paint.text, paint.origin);
        }
        if (paint.rainbow) {
            const QBrush brush(rainbowGradient(paint.rainbowHue, paint.origin, paint.textWidth));
            paintTextLook(painter, path, paint.look, &brush, LookLayers::All, &colour);
        } else {
            paintTextLook(painter, path, paint.look, nullptr, LookLayers::All, &colour);
        }
    }
    painter.restore();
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
    if (paint.strip) {
        // A piece is told apart by the glyphs that paint into it.
        const PieceReach reach = pieceReach(paint.piece, key.look, kind);
        key.text.clear();
        key.piece = true;
        key.cell = paint.piece;
        key.glyphs = paint.strip->hashWithin(reach.area, reach.penWidth);
    }
    return key;
}

Sprite CommentPainter::make(const SpriteKey& key, const CommentPaint& paint)
{
    QElapsedTimer timer;
    timer.start();
    Sprite made = key.piece ? buildSpritePiece(*paint.strip, key.look, key.kind, key.layer, key.cell)
                            : buildSprite(key.text, paint.font, key.look, key.kind, key.layer);
    m_buildMsThisFrame += double(timer.nsecsElapsed()) / 1e6;
    if (!key.piece)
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
    Sprite made = key.piece ? buildSpritePiece(*paint.strip, key.look, SpriteKind::GlowCover, 0, key.cell)
                            : buildGlowShade(paint.text, paint.font, look);
    m_buildMsThisFrame += double(timer.nsecsElapsed()) / 1e6;
    if (!key.piece)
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
        // Every frame makes one sprite at least. The pieces of a long text are
        // made whatever the allowance: only those in sight are, a few a frame.
        if (m_buildMsThisFrame > m_buildBudgetMs && text.size() > 1 && !look.shadow.active() && !paint.strip) {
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

// The neon glow is prepared at these blurs: 5, 10, 15 and 20 reference units.
constexpr int kNeonLevels = 4;
constexpr double kNeonLevelUnits = 5;

// `low` with its pixels within `high`'s rectangle (or on exactly that
// rectangle), as mixing two masks needs. Whole sprites are made so; a piece of
// a long text can be blank at the narrower glow where the wider one reaches it.
static Sprite withinRect(const Sprite& low, const Sprite& high, bool exactly)
{
    const QRect rect(high.offset, high.image.size());
    const QRect lowRect(low.offset, low.image.size());
    if (exactly ? lowRect == rect : rect.contains(lowRect))
        return low;
    Sprite fitted;
    fitted.offset = rect.topLeft();
    fitted.image = QImage(rect.size(), low.image.format());
    fitted.image.fill(0);
    const QRect shared = rect & lowRect;
    const int bytes = low.image.depth() / 8;
    for (int y = shared.top(); y <= shared.bottom(); ++y)
        std::memcpy(fitted.image.scanLine(y - rect.top()) + (shared.left() - rect.left()) * bytes,
            low.image.constScanLine(y - lowRect.top()) + (shared.left() - lowRect.left()) * bytes,
            size_t(shared.width()) * size_t(bytes));
    return fitted;
}

// The swelling glow. Its blur changes every frame, so glows are prepared at a
// few levels 5 reference units apart and each frame mixes the two levels
// around its blur. In drawing order: each outline's glow, that outline, then
// the fill over its own glow. With one black outline and the glow in the
// fill's colour (the usual look), the three layers go in one mask with a black part.
void CommentPainter::queueNeon(const CommentPaint& paint, QPoint at)
{
    const double step = kNeonLevelUnits * paint.scaleRatio;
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
    const double position = std::clamp(paint.look.shadow.blur / step, 0.0, double(kNeonLevels));
    // Level 0 is the glow's limit as the blur shrinks: the sharp shapes, hidden
    // under what they glow around.
    int lower = std::min(int(position), kNeonLevels - 1);
    int upper = lower + 1;
    uint upperWeight = uint(std::lround((position - lower) * 256));
    if (position > 0 && m_buildMsThisFrame > m_buildBudgetMs
        && !(madeAtLevel(upper) && (lower == 0 || madeAtLevel(lower)))) {
        // Past the frame's making allowance (a storm of glowing comments): the
        // nearest level already made, or no glow; the glow catches up in later frames.
        int nearest = 0;
        for (int other = 1; other <= kNeonLevels; ++other)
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
            cover.low = withinRect(low.cover, high.cover, false);
            cover.lowAt = at + cover.low.offset;
            dark.low = withinRect(low.dark, high.dark, true);
            dark.lowAt = at + dark.low.offset;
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
        const Sprite low = withinRect(sprite(paint.text, paint, lowLook, kind, layer), high, false);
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
    if (paint.strip ? !paint.strip->hasColourGlyphs() : !mayHoldColourGlyphs(paint.text))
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

// A gradient that is turned or faded, or a shadow whose offset does not turn
// or scale with the text: drawn from the glyph paths.
static bool paintedDirectly(const CommentPaint& paint)
{
    const bool translationOnly = paint.transform.type() <= QTransform::TxTranslate;
    const bool whole = paint.chars.empty() && paint.opacity == 1;
    const bool offsetShadow = paint.look.shadow.active()
        && (paint.look.shadow.offsetX != 0 || paint.look.shadow.offsetY != 0);
    return (paint.rainbow && !(whole && translationOnly)) || (!translationOnly && offsetShadow);
}

// Pixels from the text's origin that a look can paint on: around the glyphs,
// as far as its outline's mitred joins and its shadow reach.
static QRect reachOfStrip(const GlyphStrip& strip, const TextLook& look)
{
    const double reach = widestPen(look) * 10 + shadowReach(look.shadow) + 2;
    return strip.bounds().adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

void CommentPainter::queue(const CommentPaint& paint, const QRect& visible)
{
    if (!paint.chars.empty() || paintedDirectly(paint) || !drawnInPieces(paint)) {
        queueLook(paint);
        return;
    }
    CommentPaint piece = paint;
    piece.strip = glyphStrip(paint.font, paint.text);
    if (paint.transform.type() > QTransform::TxTranslate) {
        const Sprite part = visiblePart(piece, lookForScaling(paint), visible);
        const QPointF topLeft = paint.origin + QPointF(part.offset);
        m_compositor.addTransformed(
            part, QTransform::fromTranslate(topLeft.x(), topLeft.y()) * paint.transform, alpha255(paint.opacity));
        return;
    }
    // Upright: each piece in sight, drawn as the whole text would be there.
    TextLook reaching = paint.look;
    if (paint.neon) // its glow mixes the prepared blurs around its own
        reaching.shadow.blur = kNeonLevels * kNeonLevelUnits * paint.scaleRatio;
    const QPoint at = wholePixel(paint.transform.map(paint.origin));
    for (const QPoint cell : piecesMeeting(visible.translated(-at) & reachOfStrip(*piece.strip, reaching))) {
        piece.piece = cell;
        queueLook(piece);
    }
}

// The pieces of a long text's sprite that a turned or scaled comment shows, as one sprite.
Sprite CommentPainter::visiblePart(const CommentPaint& paint, const TextLook& look, const QRect& visible)
{
    bool invertible = false;
    const QTransform toText = paint.transform.inverted(&invertible);
    if (!invertible)
        return {};
    const QRect seen = toText.mapRect(QRectF(visible)).translated(-paint.origin).toAlignedRect().adjusted(-2, -2, 2, 2);
    CommentPaint piece = paint;
    std::vector<Sprite> parts;
    QRect united;
    for (const QPoint cell : piecesMeeting(seen & reachOfStrip(*paint.strip, look))) {
        piece.piece = cell;
        Sprite part = sprite(piece.text, piece, look, SpriteKind::Full);
        if (part.image.width() * part.image.height() <= 1) // blank
            continue;
        united |= QRect(part.offset, part.image.size());
        parts.push_back(std::move(part));
    }
    if (parts.empty())
        return {};
    Sprite whole;
    whole.offset = united.topLeft();
    whole.image = QImage(united.size(), QImage::Format_ARGB32_Premultiplied);
    whole.image.fill(0);
    for (const Sprite& part : parts) {
        const QPoint to = part.offset - united.topLeft();
        for (int y = 0; y < part.image.height(); ++y)
            std::memcpy(whole.image.scanLine(to.y() + y) + to.x() * 4, part.image.constScanLine(y),
                size_t(part.image.width()) * 4);
    }
    return whole;
}

void CommentPainter::queueLook(const CommentPaint& paint)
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
    if (paintedDirectly(paint)) {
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
    queue(paint, paintableArea(painter).toAlignedRect());
    if (!m_inFrame)
        m_compositor.finish(painter);
}

void CommentPainter::endFrame(QPainter& painter)
{
    m_inFrame = false;
    if (m_compositor.active())
        m_compositor.finish(painter);
    // After the compositor, which holds this frame's sprites: the evicted ones are freed now.
    // (At least a mebibyte apart: a tiny budget would release every frame.)
    const size_t quarter = std::max(m_cache.byteBudget() / 4, size_t(1) << 20);
    if (m_cache.evictedBytes() - m_evictedAtRelease >= quarter) {
        m_evictedAtRelease = m_cache.evictedBytes();
        if (m_releaseFreedMemory)
            m_releaseFreedMemory();
    }
}

} // namespace lumaflux
