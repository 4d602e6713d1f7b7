/*
 * Blurs an alpha mask by copying it into floats, running box passes over rows and then columns,
 * and rounding back once at the end. Two buffers alternate as source and target, so each box size
 * leaves its result in the first. Bytes change only in the final loop.
 */
#include "render/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumaflux {

int blurPadding(double sigma)
{
    return sigma <= 0 ? 0 : int(std::ceil(sigma * 3)) + 1;
}

// Three box blurs in a row approximate a Gaussian closely (the way browsers
// blur shadows) at a cost that does not grow with the radius.
static std::vector<int> boxSizesForGauss(double sigma, int boxes)
{
    const double ideal = std::sqrt((12 * sigma * sigma / boxes) + 1);
    int lower = int(std::floor(ideal));
    // An odd width has a centre pixel, so the blur does not shift the shape.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // Number of narrower boxes that brings the summed variance closest to sigma squared: sigma 2
    // gives 1.5, rounded to 2, hence widths 3, 3, 5.
    const double mIdeal = (12 * sigma * sigma - boxes * lower * lower - 4 * boxes * lower - 3 * boxes) / (-4 * lower - 4);
    const int m = int(std::lround(mIdeal));
    std::vector<int> sizes;
    for (int i = 0; i < boxes; ++i)
        sizes.push_back(i < m ? lower : upper);
    return sizes;
}

// One box blur of radius r along lines of `count` values `stride` apart, zero outside.
static void boxLine(const float* in, float* out, int count, int stride, int r)
{
    const float scale = 1.f / float(2 * r + 1);
    float acc = 0;
    // Starts with the window around value 0; its left half lies outside and counts as zero.
    for (int i = 0; i <= std::min(r, count - 1); ++i)
        acc += in[i * stride];
    for (int i = 0; i < count; ++i) {
        out[i * stride] = acc * scale;
        const int add = i + r + 1;
        const int remove = i - r;
        if (add < count)
            acc += in[add * stride];
        // Reads a value already passed, so in and out must not overlap.
        if (remove >= 0)
            acc -= in[remove * stride];
    }
}

void gaussianBlurAlpha(QImage& image, double sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    Q_ASSERT(image.format() == QImage::Format_Alpha8);
    const int w = image.width();
    const int h = image.height();
    std::vector<float> a(size_t(w) * size_t(h));
    std::vector<float> b(a.size());
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[size_t(y) * size_t(w) + size_t(x)] = row[x];
    }
    for (int size : boxSizesForGauss(sigma, 3)) {
        const int r = (size - 1) / 2;
        // Width 1 changes nothing; skipping both passes keeps the result in a.
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxLine(a.data() + size_t(y) * size_t(w), b.data() + size_t(y) * size_t(w), w, 1, r);
        for (int x = 0; x < w; ++x)
            boxLine(b.data() + x, a.data() + x, h, w, r);
    }
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        // Clamped because rounding drift in the running sums could otherwise wrap around in uchar.
        for (int x = 0; x < w; ++x)
            row[x] = uchar(std::clamp(std::lround(a[size_t(y) * size_t(w) + size_t(x)]), 0L, 255L));
    }
}

} // namespace lumaflux
