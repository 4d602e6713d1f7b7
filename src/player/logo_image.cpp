/*
 * Builds the glowing logo pictures on the CPU and serves them by id. A request is split into look,
 * height and scale; the look supplies the glow, and its height is replaced by the requested one.
 * The art is then scaled and inverted, its alpha channel is blurred into the glow, and the art is
 * painted on top.
 */
#include "player/logo_image.h"

#include <QPainter>

#include <algorithm>

#include <cmath>
#include <vector>

namespace lumaflux {

namespace {

// Blurs one channel (alpha, 0..1) with a Gaussian of the given sigma, in two
// passes; the kernel reaches 3 sigma.
std::vector<float> gaussianBlur(const std::vector<float>& in, int width, int height, qreal sigma)
{
    // Sigma must be above 0, as the weights divide by its square. A sigma of 3 gives radius 9 and
    // 19 weights.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[size_t(i + radius)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    // Weights that sum to 1 keep the inside of a large opaque area at full alpha.
    for (float& k : kernel)
        k /= sum;

    std::vector<float> across(in.size());
    std::vector<float> out(in.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int sx = x + i;
                // Samples outside the picture count as clear, and the weights are not rescaled for
                // them.
                if (sx >= 0 && sx < width)
                    v += kernel[size_t(i + radius)] * in[size_t(y * width + sx)];
            }
            across[size_t(y * width + x)] = v;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int sy = y + i;
                if (sy >= 0 && sy < height)
                    v += kernel[size_t(i + radius)] * across[size_t(sy * width + x)];
            }
            out[size_t(y * width + x)] = v;
        }
    }
    return out;
}

} // namespace

std::optional<LogoLook> logoLookNamed(const QString& name)
{
    // Header: blur 6 px, white at 0.3; title card: blur 8 px, white at 0.4.
    if (name == u"header")
        return LogoLook{40, 6, QColor::fromRgbF(1, 1, 1, 0.3f)};
    if (name == u"title")
        return LogoLook{60, 8, QColor::fromRgbF(1, 1, 1, 0.4f)};
    return std::nullopt;
}

QImage invertedGlowingLogo(const QImage& logo, const LogoLook& look, qreal scale)
{
    if (logo.isNull() || logo.height() == 0)
        return {};
    const int height = std::max(1, int(std::lround(look.height * scale)));
    // This format keeps colour and alpha apart, so the inversion leaves alpha as it is, and the
    // rows can be read as QRgb below.
    QImage art = logo.scaledToHeight(height, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    art.invertPixels(QImage::InvertRgb);

    // Sigma is half the blur, so 1.5 times the blur is 3 sigma, the kernel's reach: a smaller
    // margin would cut the glow off. The header look at scale 2 has 80 pixel high art and a margin
    // of 18, 116 pixels in all.
    const int margin = int(std::ceil(1.5 * look.glowBlur * scale));
    const int w = art.width() + 2 * margin;
    const int h = art.height() + 2 * margin;
    std::vector<float> alpha(size_t(w) * size_t(h), 0.f);
    for (int y = 0; y < art.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        for (int x = 0; x < art.width(); ++x)
            alpha[size_t((y + margin) * w + x + margin)] = qAlpha(line[x]) / 255.f;
    }
    const std::vector<float> shadow = gaussianBlur(alpha, w, h, look.glowBlur * scale / 2);

    QImage result(w, h, QImage::Format_ARGB32);
    const QColor glow = look.glow;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The clamp catches float sums that end slightly above 1.
            const int a = int(std::lround(std::clamp(shadow[size_t(y * w + x)], 0.f, 1.f) * glow.alpha()));
            line[x] = qRgba(glow.red(), glow.green(), glow.blue(), a);
        }
    }
    QPainter painter(&result);
    painter.drawImage(margin, margin, art);
    return result;
}

LogoImageProvider::LogoImageProvider(QString logoFile)
    : QQuickImageProvider(QQuickImageProvider::Image), m_logoFile(std::move(logoFile))
{
}

QImage LogoImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    Q_UNUSED(requestedSize); // the id gives the size
    const QStringList parts = id.split(u'/');
    std::optional<LogoLook> look = parts.size() == 3 ? logoLookNamed(parts[0]) : std::nullopt;
    bool heightOk = false;
    bool scaleOk = false;
    const int height = look ? parts[1].toInt(&heightOk) : 0;
    const qreal scale = look ? parts[2].toDouble(&scaleOk) : 0;
    QImage image;
    // The height is checked against the look's own before it replaces it, so "header/60/1" is
    // refused. Together with the scale limit this bounds the picture's height: "title/60/8" gives
    // 480 pixels of art and two margins of 96, 672 in all. The glow's blur does not shrink with a
    // smaller height.
    if (look && heightOk && scaleOk && height > 0 && height <= look->height && scale > 0 && scale <= 8) {
        look->height = height;
        image = invertedGlowingLogo(QImage(m_logoFile), *look, scale);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace lumaflux
