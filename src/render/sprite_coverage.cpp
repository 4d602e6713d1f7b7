#include "sprite_coverage.h"

#include <algorithm>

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
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        uint64_t* ink = coverage->ink.data() + size_t(y) * size_t(coverage->wordsPerRow) + 1;
        uint64_t* opaque = coverage->opaque.data() + size_t(y) * size_t(coverage->wordsPerRow) + 1;
        const uchar* row = image.constScanLine(y);
        for (int start = 0; start < width; start += 64) {
            const int end = std::min(start + 64, width);
            uint64_t inkBits = 0, opaqueBits = 0;
            for (int x = start; x < end; ++x) {
                const uint alpha = mask ? row[x] : qAlpha(reinterpret_cast<const QRgb*>(row)[x]);
                inkBits |= uint64_t(alpha != 0) << (x - start);
                opaqueBits |= uint64_t(alpha == 255) << (x - start);
            }
            ink[start / 64] = inkBits;
            opaque[start / 64] = opaqueBits;
        }
    }
    return coverage;
}

} // namespace lumaflux
