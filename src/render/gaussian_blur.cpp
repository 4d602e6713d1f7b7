#include "gaussian_blur.h"

#include <cmath>
#include <vector>

namespace lumaflux {

int blurPadding(double sigma)
{
    return sigma <= 0 ? 0 : int(std::ceil(sigma * 3)) + 1;
}

static std::vector<float> gaussianKernel(double sigma, int radius)
{
    std::vector<float> kernel(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(double(i) * i) / (2 * sigma * sigma));
        kernel[size_t(i + radius)] = float(w);
        sum += w;
    }
    for (float& w : kernel)
        w = float(w / sum);
    return kernel;
}

void gaussianBlurAlpha(QImage& image, double sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    Q_ASSERT(image.format() == QImage::Format_Alpha8);
    const int w = image.width();
    const int h = image.height();
    const int radius = int(std::ceil(sigma * 3));
    const std::vector<float> kernel = gaussianKernel(sigma, radius);

    std::vector<float> tmp(size_t(w) * size_t(h));
    std::vector<float> line(size_t(std::max(w, h)) + size_t(2 * radius));
    // Horizontal pass into tmp, zero outside the image.
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        std::fill(line.begin(), line.end(), 0.f);
        for (int x = 0; x < w; ++x)
            line[size_t(x + radius)] = row[x];
        float* out = tmp.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            const float* src = line.data() + x;
            for (int k = 0; k <= 2 * radius; ++k)
                acc += src[k] * kernel[size_t(k)];
            out[x] = acc;
        }
    }
    // Vertical pass back into the image.
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    for (int x = 0; x < w; ++x) {
        std::fill(line.begin(), line.end(), 0.f);
        for (int y = 0; y < h; ++y)
            line[size_t(y + radius)] = tmp[size_t(y) * size_t(w) + size_t(x)];
        for (int y = 0; y < h; ++y) {
            float acc = 0;
            const float* src = line.data() + y;
            for (int k = 0; k <= 2 * radius; ++k)
                acc += src[k] * kernel[size_t(k)];
            bits[y * bpl + x] = uchar(std::lround(std::min(255.f, acc)));
        }
    }
}

} // namespace lumaflux
