#include "look_painter.h"

#include "gaussian_blur.h"

#include <QPainterPathStroker>

#include <cmath>

namespace lumaflux {

QPen outlinePen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // A miter may reach 10 half-widths from the join: 5 pen widths.
    pen.setMiterLimit(5);
    return pen;
}

void paintShadow(QPainter& painter, const QPainterPath& deviceShape, const ShadowSpec& shadow)
{
    const double sigma = shadow.blur / 2;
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
            const uint a = (m[x] * ca + 127) / 255;
            out[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), int(a)));
        }
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(bounds.x() + shadow.offsetX, bounds.y() + shadow.offsetY), tinted);
    painter.restore();
}

static void strokePass(QPainter& painter, const QPainterPath& glyphs, const QColor& color, double width,
                       const ShadowSpec& shadow)
{
    const QPen pen = outlinePen(color, width);
    if (shadow.active()) {
        QPainterPathStroker stroker(pen);
        paintShadow(painter, painter.worldTransform().map(stroker.createStroke(glyphs)), shadow);
    }
    painter.strokePath(glyphs, pen);
}

void paintTextLook(QPainter& painter, const QPainterPath& glyphs, const TextLook& look,
                   const QBrush* fill, LookLayers layers)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (layers != LookLayers::FillOnly) {
        strokePass(painter, glyphs, look.outlineColor, look.outlineWidth, look.shadow);
        if (look.secondOutline)
            strokePass(painter, glyphs, Qt::black, look.secondOutlineWidth, look.shadow);
        if (look.shadow.active())
            paintShadow(painter, painter.worldTransform().map(glyphs), look.shadow);
    }
    if (layers != LookLayers::BelowFill)
        painter.fillPath(glyphs, fill ? *fill : QBrush(look.fillColor));
}

} // namespace lumaflux
