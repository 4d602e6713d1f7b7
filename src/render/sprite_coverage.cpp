#include "sprite_coverage.h"

namespace lumaflux {

std::shared_ptr<const SpriteCoverage> computeCoverage(const QImage& image)
{
    auto coverage = std::make_shared<SpriteCoverage>();
    coverage->width = image.width();
    coverage->wordsPerRow = (image.width() + 63) / 64 + 2;
    const size_t words = size_t(coverage->wordsPerRow) * size_t(image.height());
    coverage->ink.assign(words, 0);
    coverage->opaque.assign(words, 0);
    const bool mask = image.depth() == 8;
    for (int y = 0; y < image.height(); ++y) {
        uint64_t* ink = coverage->ink.data() + size_t(y) * size_t(coverage->wordsPerRow) + 1;
        uint64_t* opaque = coverage->opaque.data() + size_t(y) * size_t(coverage->wordsPerRow) + 1;
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const uint alpha = mask ? row[x] : qAlpha(reinterpret_cast<const QRgb*>(row)[x]);
            const uint64_t bit = uint64_t(1) << (x % 64);
            if (alpha != 0)
                ink[x / 64] |= bit;
            if (alpha == 255)
                opaque[x / 64] |= bit;
        }
    }
    return coverage;
}

} // namespace lumaflux
