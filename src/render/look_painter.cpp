/*
 * Breaks a text look into an ordered list of strokes, fills and shadows, then paints them one by
 * one. paintTextLook walks the list from lookOps and hands each chosen entry to paintLookOp, which
 * draws it directly or maps its shape to device pixels for paintShadow. The list order is the
 * stacking order, so a later pass covers an earlier one.
 */
#include "render/look_painter.h"

#include "render/gaussian_blur.h"

#include <QPainterPathStroker>

#include <cmath>

namespace lumaflux {

QPen outlinePen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
    // Mitred while the miter reaches at most 10 half-widths from the corner,
    // bevelled beyond (a plain MiterJoin would cut the spike off square).
    pen.setMiterLimit(10);
    return pen;
}

void paintShadow(QPainter& painter, const QPainterPath& deviceShape, const ShadowSpec& shadow)
{
    const double sigma = shadow.blur / 2;
    // The blur spreads coverage past the shape, so the mask needs a margin or the shadow would end
    // in a hard edge.
    const int pad = blurPadding(sigma) + 1;
    const QRect bounds = deviceShape.boundingRect().toAlignedRect().adjusted(-pad, -pad, pad, pad);
    if (bounds.isEmpty())
        return;
    QImage mask(bounds.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.translate(-bounds.topLeft());
        mp.fillPath(deviceShape, Qt::white);
    }
    gaussianBlurAlpha(mask, sigma);

    // Tint the blurred coverage with the shadow colour (premultiplied).
    QImage tinted(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb color = shadow.color.rgba();
    const uint ca = qAlpha(color);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            // Adding 127 rounds to nearest: coverage 150 with shadow alpha 100 gives 15127 / 255 =
            // 59, where plain division would give 58.
            const uint a = (m[x] * ca + 127) / 255;
            out[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), int(a)));
        }
    }
    painter.save();
    // The shape is already in device pixels, so the painter's transform must not apply a second
    // time. Offset and blur therefore do not scale or turn with the text.
    painter.resetTransform();
    painter.drawImage(QPointF(bounds.x() + shadow.offsetX, bounds.y() + shadow.offsetY), tinted);
    painter.restore();
}

std::vector<LookOp> lookOps(const TextLook& look)
{
    // With a shadow and a second outline this yields six entries: StrokeShadow, Stroke,
    // StrokeShadow, Stroke, FillShadow, Fill.
    std::vector<LookOp> ops;
    const bool shadow = look.shadow.active();
    auto stroke = [&](const QColor& color, double width) {
        if (shadow)
            ops.push_back({LookOp::Kind::StrokeShadow, color, width});
        ops.push_back({LookOp::Kind::Stroke, color, width});
    };
    stroke(look.outlineColor, look.outlineWidth);
    if (look.secondOutline)
        stroke(Qt::black, look.secondOutlineWidth);
    if (shadow)
        ops.push_back({LookOp::Kind::FillShadow, look.fillColor, 0});
    ops.push_back({LookOp::Kind::Fill, look.fillColor, 0});
    return ops;
}

void paintLookOp(QPainter& painter, const QPainterPath& glyphs, const TextLook& look, const LookOp& op,
    const QBrush* fill, const ColourGlyphs* colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    switch (op.kind) {
    case LookOp::Kind::StrokeShadow: {
        // The stroke becomes a closed area in glyph coordinates before it is mapped, so its width
        // scales with the transform just as the visible stroke's does.
        QPainterPathStroker stroker(outlinePen(op.color, op.width));
        paintShadow(painter, painter.worldTransform().map(stroker.createStroke(glyphs)), look.shadow);
        break;
    }
    case LookOp::Kind::Stroke: painter.strokePath(glyphs, outlinePen(op.color, op.width)); break;
    case LookOp::Kind::FillShadow: paintShadow(painter, painter.worldTransform().map(glyphs), look.shadow); break;
    case LookOp::Kind::Fill:
        painter.fillPath(glyphs, fill ? *fill : QBrush(op.color));
        if (colour && !colour->empty()) {
            painter.setFont(colour->font);
            painter.setPen(op.color);
            for (const ColourGlyph& g : colour->glyphs)
                painter.drawText(g.origin, g.text);
        }
        break;
    }
}

void paintTextLook(QPainter& painter, const QPainterPath& glyphs, const TextLook& look, const QBrush* fill,
    LookLayers layers, const ColourGlyphs* colour)
{
    for (const LookOp& op : lookOps(look)) {
        const bool isFill = op.kind == LookOp::Kind::Fill;
        // FillShadow counts as below the fill, so painting BelowFill and then FillOnly runs the
        // same operations in the same order as All.
        if ((layers == LookLayers::BelowFill && isFill) || (layers == LookLayers::FillOnly && !isFill))
            continue;
        paintLookOp(painter, glyphs, look, op, fill, colour);
    }
}

} // namespace lumaflux
