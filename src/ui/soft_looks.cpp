#include "ui/soft_looks.h"

#include "render/gaussian_blur.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace lumaflux {

// Blurs a premultiplied ARGB picture channel by channel.
static void blurPremultiplied(QImage& image, double sigma)
{
    std::array<QImage, 4> planes;
    for (QImage& plane : planes)
        plane = QImage(image.size(), QImage::Format_Alpha8);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            planes[0].scanLine(y)[x] = uchar(qRed(row[x]));
            planes[1].scanLine(y)[x] = uchar(qGreen(row[x]));
            planes[2].scanLine(y)[x] = uchar(qBlue(row[x]));
            planes[3].scanLine(y)[x] = uchar(qAlpha(row[x]));
        }
    }
    for (QImage& plane : planes)
        gaussianBlurAlpha(plane, sigma);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = planes[3].constScanLine(y)[x];
            // Premultiplied colour never exceeds its alpha, whatever the rounding did.
            row[x] = qRgba(std::min<int>(planes[0].constScanLine(y)[x], a),
                std::min<int>(planes[1].constScanLine(y)[x], a), std::min<int>(planes[2].constScanLine(y)[x], a), a);
        }
    }
}

QImage blurredDisc(int diameter, QColor inner, QColor outer, double sigma, int downscale)
{
    const double scale = 1.0 / std::max(1, downscale);
    const double room = 3 * sigma;
    const int side = int(std::ceil((diameter + 2 * room) * scale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QPointF centre(room + diameter / 2.0, room + diameter / 2.0);
    // The gradient's radius reaches the box's corner; its 70 % stop lies just inside the disc's edge.
    QRadialGradient gradient(centre, diameter / 2.0 * std::sqrt(2.0));
    gradient.setColorAt(0, inner);
    gradient.setColorAt(0.7, outer);
    gradient.setColorAt(1, outer);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, diameter / 2.0, diameter / 2.0);
    p.end();
    blurPremultiplied(image, sigma * scale);
    return image;
}

int shadowSliceBorder(int radius, double sigma)
{
    return radius + 2 * blurPadding(sigma);
}

QImage roundedShadow(int radius, double sigma, QColor colour, int offsetY)
{
    // The box is just large enough for its middle to be flat after the blur: then the
    // middle row and column can be stretched without changing the corners.
    const int pad = blurPadding(sigma);
    const int box = 2 * (radius + pad) + 2;
    return boxShadow(QSize(box, box), radius, sigma, colour, offsetY);
}

QImage boxShadow(QSize box, int radius, double sigma, QColor colour, int offsetY)
{
    const int pad = blurPadding(sigma);
    QImage image(box + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(pad, pad, box.width(), box.height()), radius, radius);
    p.end();
    blurPremultiplied(image, sigma);
    // A shadow lies outside its box only: where the box stands (offsetY above the
    // shadow's shape), a see-through box shows what is behind, not its shadow.
    QPainter cut(&image);
    cut.setRenderHint(QPainter::Antialiasing);
    cut.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    cut.setPen(Qt::NoPen);
    cut.setBrush(Qt::black);
    cut.drawRoundedRect(QRectF(pad, pad - offsetY, box.width(), box.height()), radius, radius);
    return image;
}

QImage blurredBackdrop(const QImage& area, double sigma)
{
    if (area.isNull())
        return {};
    // A large blur leaves nothing finer than a few pixels: blur a smaller copy.
    const int step = std::max(1, int(sigma / 4));
    const QImage small = step > 1
        ? area.scaled(std::max(1, (area.width() + step - 1) / step), std::max(1, (area.height() + step - 1) / step),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : area;
    const double smallSigma = sigma * small.width() / area.width();
    // Edge pixels repeated outwards: the blur reads only the area itself.
    const int pad = blurPadding(smallSigma);
    const QImage source = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage padded(source.width() + 2 * pad, source.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < padded.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(
            source.constScanLine(std::clamp(y - pad, 0, source.height() - 1)));
        auto* to = reinterpret_cast<QRgb*>(padded.scanLine(y));
        for (int x = 0; x < padded.width(); ++x)
            to[x] = from[std::clamp(x - pad, 0, source.width() - 1)];
    }
    blurPremultiplied(padded, smallSigma);
    return padded.copy(pad, pad, source.width(), source.height());
}

static QColor colourFrom(const QString& text)
{
    QColor colour(text.startsWith(u'#') ? text : u'#' + text);
    return colour;
}

QImage SoftLooksProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    const QStringList parts = id.split(u'/');
    QImage image;
    if (parts.size() == 5 && parts[0] == u"disc")
        image = blurredDisc(parts[1].toInt(), colourFrom(parts[3]), colourFrom(parts[4]), parts[2].toDouble(), 4);
    else if (parts.size() == 5 && parts[0] == u"shadow")
        image = roundedShadow(parts[1].toInt(), parts[2].toDouble(), colourFrom(parts[4]), parts[3].toInt());
    else if (parts.size() == 7 && parts[0] == u"boxshadow")
        image = boxShadow(QSize(parts[1].toInt(), parts[2].toInt()), parts[3].toInt(), parts[4].toDouble(),
            colourFrom(parts[6]), parts[5].toInt());
    if (size)
        *size = image.size();
    return image;
}

} // namespace lumaflux
