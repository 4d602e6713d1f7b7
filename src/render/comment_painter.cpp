#include "comment_painter.h"

#include "frame_geometry.h"
#include "gaussian_blur.h"
#include "look_painter.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <QTextBoundaryFinder>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumaflux {

namespace {
// The three stops of the rainbow gradient, interpolated in RGB.
struct RainbowStops {
    explicit RainbowStops(double hue)
    {
        for (int i = 0; i < 3; ++i)
            stops[i] = QColor::fromHslF(float(std::fmod(hue + 120 * i, 360.0) / 360), 1.f, 0.6f).toRgb();
    }
    // The same as an opaque premultiplied pixel, with 8-bit fractions.
    QRgb pixelAt(double t) const
    {
        t = std::clamp(t, 0.0, 1.0);
        const int i = t < 0.5 ? 0 : 1;
        const int f = int((t - 0.5 * i) * 2 * 256 + 0.5);
        const QRgb a = stops[i].rgb();
        const QRgb b = stops[i + 1].rgb();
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
                                float(a.greenF() + (b.greenF() - a.greenF()) * f),
                                float(a.blueF() + (b.blueF() - a.blueF()) * f));
    }
    QColor stops[3];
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

static QPainterPath glyphPath(QPointF origin, const QFont& font, const QString& text)
{
    QPainterPath path;
    path.addText(origin, font, text);
    return path;
}

void CommentPainter::drawDirect(QPainter& painter, const CommentPaint& paint)
{
    painter.save();
    painter.setTransform(paint.transform, true);
    painter.setOpacity(painter.opacity() * paint.opacity);
    if (!paint.chars.empty()) {
        for (const PlacedChar& ch : paint.chars)
            paintTextLook(painter, glyphPath(ch.origin, paint.font, ch.text), paint.look);
    } else {
        const QPainterPath path = glyphPath(paint.origin, paint.font, paint.text);
        if (paint.rainbow) {
            const QBrush brush(rainbowGradient(paint.rainbowHue, paint.origin, paint.textWidth));
            paintTextLook(painter, path, paint.look, &brush);
        } else {
            paintTextLook(painter, path, paint.look);
        }
    }
    painter.restore();
}

// Cuts away fully transparent borders: every pixel of a sprite is composed in
// every frame it is drawn.
static void cropToInk(Sprite& sprite)
{
    const QImage& image = sprite.image;
    const int bytesPerPixel = image.depth() / 8;
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = bytesPerPixel == 1 ? row[x] != 0
                                                : qAlpha(reinterpret_cast<const QRgb*>(row)[x]) != 0;
            if (!ink)
                continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (bottom < 0)
        return;
    const QRect ink(QPoint(left, top), QPoint(right, bottom));
    if (ink == image.rect())
        return;
    sprite.image = image.copy(ink);
    sprite.offset += ink.topLeft();
}

Sprite buildSprite(const QString& text, const QFont& font, const TextLook& look, SpriteKind kind, int layer)
{
    const QPainterPath path = glyphPath(QPointF(0, 0), font, text);
    QRectF bounds = path.boundingRect();
    if (kind != SpriteKind::FillMask) {
        const double widest = std::max(look.outlineWidth, look.secondOutline ? look.secondOutlineWidth : 0.0);
        bounds |= QPainterPathStroker(outlinePen(Qt::black, widest)).createStroke(path).boundingRect();
        if (look.shadow.active()) {
            const int pad = blurPadding(look.shadow.blur / 2) + 1;
            const QRectF cast = bounds.adjusted(-pad, -pad, pad, pad)
                                    .translated(look.shadow.offsetX, look.shadow.offsetY);
            bounds |= cast;
        }
    }
    const QRect pixels(QPoint(int(std::floor(bounds.left())) - 1, int(std::floor(bounds.top())) - 1),
                       QPoint(int(std::ceil(bounds.right())) + 1, int(std::ceil(bounds.bottom())) + 1));
    Sprite sprite;
    sprite.offset = pixels.topLeft();
    if (text.isEmpty() || pixels.isEmpty()) {
        sprite.image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        sprite.image.fill(Qt::transparent);
        return sprite;
    }
    const bool mask = kind == SpriteKind::FillMask || kind == SpriteKind::GlowMask || kind == SpriteKind::FillGlowMask;
    const QImage::Format format = mask ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied;
    sprite.image = QImage(pixels.size(), format);
    sprite.image.fill(Qt::transparent);
    QPainter p(&sprite.image);
    p.translate(-pixels.topLeft());
    switch (kind) {
    case SpriteKind::Full: paintTextLook(p, path, look); break;
    case SpriteKind::BelowFill: paintTextLook(p, path, look, nullptr, LookLayers::BelowFill); break;
    case SpriteKind::Layer: paintLookOp(p, path, look, lookOps(look).at(size_t(layer))); break;
    case SpriteKind::GlowMask: {
        p.strokePath(path, outlinePen(Qt::white, look.outlineWidth));
        p.end();
        gaussianBlurAlpha(sprite.image, look.shadow.blur / 2);
        break;
    }
    case SpriteKind::FillGlowMask: {
        p.fillPath(path, Qt::white);
        p.end();
        const QImage sharp = sprite.image.copy();
        gaussianBlurAlpha(sprite.image, look.shadow.blur / 2);
        // The fill over its own glow: both in the comment's colour.
        for (int y = 0; y < sharp.height(); ++y) {
            const uchar* f = sharp.constScanLine(y);
            uchar* g = sprite.image.scanLine(y);
            for (int x = 0; x < sharp.width(); ++x)
                g[x] = uchar(f[x] + (g[x] * (255 - f[x]) + 127) / 255);
        }
        break;
    }
    case SpriteKind::Outlines: {
        TextLook outlines = look;
        outlines.shadow = ShadowSpec{};
        paintTextLook(p, path, outlines, nullptr, LookLayers::BelowFill);
        break;
    }
    case SpriteKind::FillMask: {
        TextLook white = look;
        white.fillColor = Qt::white;
        paintTextLook(p, path, white, nullptr, LookLayers::FillOnly);
        break;
    }
    }
    return sprite;
}

// A stand-in for a comment's sprite, put together from sprites of its
// characters at whole-pixel pen positions, one drawing operation at a time
// (every outline pass of every character, then every fill) so that it layers
// like the text drawn whole. Characters recur, so their pieces are mostly cached.
Sprite CommentPainter::assembleStandIn(const QString& text, const CommentPaint& paint, const TextLook& look,
                                       SpriteKind kind, int layer)
{
    const std::vector<LookOp> ops = lookOps(look);
    const int firstOp = kind == SpriteKind::Layer ? layer : 0;
    const int lastOp = kind == SpriteKind::Layer ? layer
                                                 : int(ops.size()) - (kind == SpriteKind::BelowFill ? 2 : 1);
    const QFontMetricsF metrics(paint.font);
    std::vector<std::pair<QString, int>> clusters; // text and whole-pixel pen position
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0; finder.toNextBoundary() != -1;) {
        const qsizetype end = finder.position();
        const double pen = start == 0 ? 0.0 : metrics.horizontalAdvance(text.left(start));
        clusters.emplace_back(text.mid(start, end - start), int(near(pen)));
        start = end;
    }
    struct Piece {
        QImage image;
        QPoint at;
    };
    std::vector<Piece> pieces;
    QRect bounds;
    for (int op = firstOp; op <= lastOp; ++op) {
        for (const auto& [cluster, pen] : clusters) {
            if (cluster.trimmed().isEmpty())
                continue;
            const Sprite& piece = sprite(cluster, paint, look, SpriteKind::Layer, op);
            const QPoint at = QPoint(pen, 0) + piece.offset;
            pieces.push_back(Piece{piece.image, at});
            bounds |= QRect(at, piece.image.size());
        }
    }
    Sprite standIn;
    standIn.offset = bounds.topLeft();
    standIn.image = QImage(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    standIn.image.fill(Qt::transparent);
    QPainter p(&standIn.image);
    for (const Piece& piece : pieces)
        p.drawImage(piece.at - bounds.topLeft(), piece.image);
    return standIn;
}

const Sprite& CommentPainter::sprite(const QString& text, const CommentPaint& paint, const TextLook& look,
                                     SpriteKind kind, int layer)
{
    SpriteKey key{text, paint.fontSize, paint.familyId, look, kind, layer};
    if (kind == SpriteKind::FillMask) {
        // The mask does not depend on colours or outlines.
        key.look = TextLook{};
    } else if (kind == SpriteKind::GlowMask || kind == SpriteKind::FillGlowMask || kind == SpriteKind::Outlines) {
        // Colours that the sprite does not hold do not tell sprites apart.
        key.look.fillColor = key.look.shadow.color = Qt::white;
        if (kind != SpriteKind::Outlines)
            key.look.outlineColor = Qt::white;
    }
    if (const Sprite* hit = m_cache.find(key))
        return *hit;
    // Stand-ins are kept under the same key with a mark in the layer number.
    constexpr int kStandInMark = 1 << 20;
    SpriteKey standInKey = key;
    standInKey.layer += kStandInMark;
    const bool canStandIn = text.size() > 1 && !look.shadow.active()
        && (kind == SpriteKind::Full || kind == SpriteKind::BelowFill || kind == SpriteKind::Layer);
    if (canStandIn && m_buildMsThisFrame > m_buildBudgetMs) { // every frame makes one at least
        if (const Sprite* standIn = m_cache.find(standInKey))
            return *standIn;
        ++m_standInsMade;
        return m_cache.insert(standInKey, assembleStandIn(text, paint, look, kind, layer));
    }
    QElapsedTimer timer;
    timer.start();
    Sprite made = buildSprite(text, paint.font, look, kind, layer);
    m_buildMsThisFrame += double(timer.nsecsElapsed()) / 1e6;
    if (canStandIn)
        m_cache.remove(standInKey);
    return m_cache.insert(key, std::move(made));
}

// x * a / 255 on all four channels of a premultiplied pixel at once.
static inline uint byteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// (x * a + 127) / 255 on 16-bit lanes.
static inline __m128i div255(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(0x80));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four pixels of opaque colour at coverages m4 (one byte each) over dst.
static inline __m128i fillFour(__m128i color, __m128i dst, uint32_t m4)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(m4)), zero); // a0 a1 a2 a3 (16-bit)
    a = _mm_unpacklo_epi16(a, a);                                     // a0 a0 a1 a1 a2 a2 a3 a3
    const __m128i alo = _mm_unpacklo_epi32(a, a);                     // a0 x4, a1 x4
    const __m128i ahi = _mm_unpackhi_epi32(a, a);                     // a2 x4, a3 x4
    const __m128i lo = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpacklo_epi8(color, zero), alo)),
                                     div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(full, alo))));
    const __m128i hi = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpackhi_epi8(color, zero), ahi)),
                                     div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(full, ahi))));
    return _mm_packus_epi16(lo, hi);
}

// Blends a coverage mask in one colour (a glow), four pixels at a time.
static void blendGlow(QImage& target, const Sprite& mask, QPoint at, QRgb color)
{
    const QRect area = QRect(at + mask.offset, mask.image.size()) & target.rect();
    if (area.isEmpty())
        return;
    const QPoint maskOrigin = at + mask.offset;
    const __m128i colors = _mm_set1_epi32(int(color));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* m = mask.image.constScanLine(y - maskOrigin.y()) + (area.x() - maskOrigin.x());
        QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y)) + area.x();
        int x = 0;
        for (; x + 4 <= area.width(); x += 4) {
            uint32_t m4;
            std::memcpy(&m4, m + x, 4);
            if (m4 == 0)
                continue;
            const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), fillFour(colors, under, m4));
        }
        for (; x < area.width(); ++x)
            if (m[x] != 0)
                d[x] = byteMul(color, m[x]) + byteMul(d[x], 255 - m[x]);
    }
}

// Blends the fill mask in the rainbow's colours, column by column.
static void blendRainbowFill(QImage& target, const Sprite& mask, QPoint at, const CommentPaint& paint,
                             QPointF gradientOrigin)
{
    const QRect area = QRect(at + mask.offset, mask.image.size()) & target.rect();
    if (area.isEmpty())
        return;
    std::vector<QRgb> columns(size_t(area.width()));
    const RainbowStops stops(paint.rainbowHue);
    for (int x = 0; x < area.width(); ++x) {
        const double t = paint.textWidth > 0
            ? (area.x() + x + 0.5 - gradientOrigin.x()) / paint.textWidth : 0.0;
        columns[size_t(x)] = stops.pixelAt(t);
    }
    const QPoint maskOrigin = at + mask.offset;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* m = mask.image.constScanLine(y - maskOrigin.y()) + (area.x() - maskOrigin.x());
        QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y)) + area.x();
        int x = 0;
        for (; x + 4 <= area.width(); x += 4) {
            uint32_t m4;
            std::memcpy(&m4, m + x, 4);
            if (m4 == 0)
                continue;
            if (m4 == 0xffffffffu) {
                std::memcpy(d + x, columns.data() + x, 16);
                continue;
            }
            const __m128i color = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.data() + x));
            const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), fillFour(color, under, m4));
        }
        for (; x < area.width(); ++x) {
            const uint a = m[x];
            if (a != 0)
                d[x] = byteMul(columns[size_t(x)], a) + byteMul(d[x], 255 - a);
        }
    }
}

// The surface itself when a fill can be blended straight into it: a
// premultiplied image painted without transform or fading.
static QImage* blitTarget(QPainter& painter)
{
    auto* image = dynamic_cast<QImage*>(painter.device());
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied || painter.opacity() != 1
        || painter.worldTransform().type() != QTransform::TxNone)
        return nullptr;
    return image;
}

// The swelling glow, with its blur at one of a few levels 5 reference units
// apart: the outline's glow, the outline, then the fill over its own glow; the
// glow and the fill share the comment's colour, so they go in one mask.
// (With the "double" style the black outline's own glow is left out.)
void CommentPainter::drawNeonCached(QPainter& painter, QImage& target, const CommentPaint& paint)
{
    const QPointF origin = paint.transform.map(paint.origin);
    const QPoint at(int(near(origin.x())), int(near(origin.y())));
    TextLook look = paint.look;
    const double step = 5 * paint.scaleRatio;
    look.shadow.blur = std::round(paint.look.shadow.blur / step) * step;
    if (!look.shadow.active()) {
        look.shadow = ShadowSpec{};
        const Sprite& s = sprite(paint.text, paint, look, SpriteKind::Full);
        painter.drawImage(at + s.offset, s.image);
        return;
    }
    const QRgb color = look.shadow.color.rgba();
    const Sprite& outlineGlow = sprite(paint.text, paint, look, SpriteKind::GlowMask);
    blendGlow(target, outlineGlow, at, color);
    const Sprite& outlines = sprite(paint.text, paint, look, SpriteKind::Outlines);
    painter.drawImage(at + outlines.offset, outlines.image);
    const Sprite& fill = sprite(paint.text, paint, look, SpriteKind::FillGlowMask);
    blendGlow(target, fill, at, look.fillColor.rgba());
}

void CommentPainter::drawRainbowCached(QPainter& painter, const CommentPaint& paint, const TextLook& look)
{
    const QPointF origin = paint.transform.map(paint.origin);
    const QPoint at(int(near(origin.x())), int(near(origin.y())));
    QImage* target = blitTarget(painter);
    if (!target) {
        drawDirect(painter, paint);
        return;
    }
    const Sprite& below = sprite(paint.text, paint, look, SpriteKind::BelowFill);
    painter.drawImage(at + below.offset, below.image);
    const Sprite& mask = sprite(paint.text, paint, look, SpriteKind::FillMask);
    blendRainbowFill(*target, mask, at, paint, origin);
}

void CommentPainter::draw(QPainter& painter, const CommentPaint& paint)
{
    if (m_mode == Mode::Direct) {
        drawDirect(painter, paint);
        return;
    }
    TextLook look = paint.look;
    if (paint.neon) {
        if (QImage* target = paint.chars.empty() && paint.opacity == 1
                    && paint.transform.type() <= QTransform::TxTranslate ? blitTarget(painter) : nullptr) {
            drawNeonCached(painter, *target, paint);
            return;
        }
    }
    const bool translationOnly = paint.transform.type() <= QTransform::TxTranslate;
    const bool offsetShadow = look.shadow.active() && (look.shadow.offsetX != 0 || look.shadow.offsetY != 0);
    if (!translationOnly && offsetShadow) {
        // A shadow's offset does not turn or scale with the text; a sprite would.
        drawDirect(painter, paint);
        return;
    }
    if (paint.rainbow && paint.chars.empty() && translationOnly && paint.opacity == 1
        && painter.opacity() == 1) {
        drawRainbowCached(painter, paint, look);
        return;
    }
    if (paint.rainbow) {
        drawDirect(painter, paint);
        return;
    }
    // Saving and restoring the painter's whole state costs more than drawing a
    // sprite (its clip is rebuilt): change and put back only what is needed.
    const double opacityBefore = painter.opacity();
    if (paint.opacity != 1)
        painter.setOpacity(opacityBefore * paint.opacity);
    if (!paint.chars.empty()) {
        for (const PlacedChar& ch : paint.chars) {
            const Sprite& s = sprite(ch.text, paint, look, SpriteKind::Full);
            const QPointF o = paint.transform.map(ch.origin);
            painter.drawImage(QPoint(int(near(o.x())), int(near(o.y()))) + s.offset, s.image);
        }
    } else if (translationOnly) {
        const QPointF o = paint.transform.map(paint.origin);
        const QPoint at(int(near(o.x())), int(near(o.y())));
        if (paint.opacity < 1) {
            // The alpha applies to each outline, shadow and fill one after the
            // other, so the outline's inner half shows through a faded fill.
            const int layers = int(lookOps(look).size());
            for (int layer = 0; layer < layers; ++layer) {
                const Sprite& s = sprite(paint.text, paint, look, SpriteKind::Layer, layer);
                painter.drawImage(at + s.offset, s.image);
            }
        } else {
            const Sprite& s = sprite(paint.text, paint, look, SpriteKind::Full);
            painter.drawImage(at + s.offset, s.image);
        }
    } else {
        const Sprite& s = sprite(paint.text, paint, look, SpriteKind::Full);
        const QTransform transformBefore = painter.worldTransform();
        const bool smoothBefore = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.setWorldTransform(paint.transform, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(paint.origin + QPointF(s.offset), s.image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothBefore);
        painter.setWorldTransform(transformBefore);
    }
    if (paint.opacity != 1)
        painter.setOpacity(opacityBefore);
}

} // namespace lumaflux
