/*
 * Reduces a sprite's alpha to one bit per pixel, so that what hides what can be worked out 64
 * pixels at a time. computeCoverage builds the bitmaps from an image; opaqueSamples later reads
 * the one for 2x2 squares to tell which target pixels of a turned or scaled sprite cover what lies
 * behind them. The plain and the AVX2 path keep the same rule: a sample counts as opaque only when
 * all four pixels around it are.
 */
#include "render/sprite_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <immintrin.h>

namespace lumaflux {

// An 8-bit image is read as the alpha itself, anything else as QRgb, so it must have 32 bits per
// pixel. Masks get no opaqueSquare, and opaqueSamples answers 0 for them.
std::shared_ptr<const SpriteCoverage> computeCoverage(const QImage& image)
{
    auto coverage = std::make_shared<SpriteCoverage>();
    coverage->width = image.width();
    coverage->height = image.height();
    // A word of zeros stands before and after each row's bits, so a 64-bit read that straddles
    // either edge finds zeros there. A width of 100 gives 2 + 2 = 4 words.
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
            if (opaqueBits) {
                // With bits 3 to 10 set in the word that starts at column 64, first is 64 + 3 = 67
                // and last is 64 + 63 - 53 = 74.
                const int first = start + std::countr_zero(opaqueBits), last = start + 63 - std::countl_zero(opaqueBits);
                coverage->opaqueBounds |= QRect(QPoint(first, y), QPoint(last, y));
            }
        }
    }
    if (mask) // masks are never turned
        return coverage;
    coverage->opaqueSquare.assign(words, 0);
    for (int y = 0; y + 1 < height; ++y) {
        const uint64_t* top = coverage->opaqueRow(y);
        const uint64_t* bottom = coverage->opaqueRow(y + 1);
        uint64_t* square = coverage->opaqueSquare.data() + size_t(y) * size_t(coverage->wordsPerRow) + 1;
        // Bit x is set when columns x and x + 1 are opaque in both this row and the next. The last
        // column pairs with the zeros past the edge and the last row is skipped, so neither ever
        // sets a bit.
        for (int start = 0; start < width; start += 64)
            square[start / 64] = top[start / 64] & bitsAt(top, start + 1) & bottom[start / 64]
                & bitsAt(bottom, start + 1);
    }
    return coverage;
}

// Bit b of pixels stands for step first + b along the sample line; first is negative when the line
// starts inside the word.
uint64_t opaqueSamplesPlain(
    const SpriteCoverage& coverage, float x, float y, float dx, float dy, int first, uint64_t pixels)
{
    if (coverage.opaqueSquare.empty())
        return 0;
    uint64_t bits = 0;
    for (; pixels; pixels &= pixels - 1) {
        const int bit = std::countr_zero(pixels);
        const float i = float(first + bit);
        const float sx = std::floor(x + i * dx), sy = std::floor(y + i * dy);
        // Compared as floats, before the conversion to int. At a width of 10 the last usable sx is
        // 8, which reads columns 8 and 9.
        if (sx < 0 || sy < 0 || sx >= float(coverage.width - 1) || sy >= float(coverage.height - 1))
            continue;
        const int x0 = int(sx);
        bits |= ((coverage.opaqueSquareRow(int(sy))[x0 >> 6] >> (x0 & 63)) & 1) << bit;
    }
    return bits;
}

namespace {

// Eight pixels at a time: each looks up its bit in a 32-bit half of the
// coverage's words.
__attribute__((target("avx2"))) uint64_t opaqueSamplesAvx2(
    const SpriteCoverage& coverage, float x, float y, float dx, float dy, int first, uint64_t pixels)
{
    const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 lastX = _mm256_set1_ps(float(coverage.width - 1));
    const __m256 lastY = _mm256_set1_ps(float(coverage.height - 1));
    const __m256i halvesPerRow = _mm256_set1_epi32(coverage.wordsPerRow * 2);
    const __m256i one = _mm256_set1_epi32(1);
    // The first row's first half-word; rows have a word of zeros in front.
    const int* base = reinterpret_cast<const int*>(coverage.opaqueSquare.data() + 1);
    uint64_t bits = 0;
    for (int group = 0; group < 8; ++group) {
        if (((pixels >> (group * 8)) & 0xff) == 0)
            continue;
        const __m256 index = _mm256_add_ps(_mm256_set1_ps(float(first + group * 8)), steps);
        const __m256 sx = _mm256_floor_ps(_mm256_add_ps(_mm256_set1_ps(x), _mm256_mul_ps(index, _mm256_set1_ps(dx))));
        const __m256 sy = _mm256_floor_ps(_mm256_add_ps(_mm256_set1_ps(y), _mm256_mul_ps(index, _mm256_set1_ps(dy))));
        const __m256 inside = _mm256_and_ps(
            _mm256_and_ps(_mm256_cmp_ps(sx, _mm256_setzero_ps(), _CMP_GE_OQ), _mm256_cmp_ps(sx, lastX, _CMP_LT_OQ)),
            _mm256_and_ps(_mm256_cmp_ps(sy, _mm256_setzero_ps(), _CMP_GE_OQ), _mm256_cmp_ps(sy, lastY, _CMP_LT_OQ)));
        if (_mm256_testz_ps(inside, inside))
            continue;
        const __m256i x0 = _mm256_cvttps_epi32(sx);
        // With 4 words per row, x0 = 70 in row 2 gives half 2 * 8 + 2 = 18, and its bit is 70 & 31
        // = 6.
        const __m256i half = _mm256_add_epi32(
            _mm256_mullo_epi32(_mm256_cvttps_epi32(sy), halvesPerRow), _mm256_srli_epi32(x0, 5));
        // Lanes outside the sprite are not loaded and stay 0, so their indices never reach memory.
        const __m256i words = _mm256_mask_i32gather_epi32(
            _mm256_setzero_si256(), base, half, _mm256_castps_si256(inside), 4);
        const __m256i bit = _mm256_and_si256(_mm256_srlv_epi32(words, _mm256_and_si256(x0, _mm256_set1_epi32(31))), one);
        const uint64_t found = uint64_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(bit, one))));
        bits |= found << (group * 8);
    }
    // Groups are tested whole, so bits that were not asked for are dropped here.
    return bits & pixels;
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");

} // namespace

uint64_t opaqueSamples(const SpriteCoverage& coverage, float x, float y, float dx, float dy, int first, uint64_t pixels)
{
    if (coverage.opaqueSquare.empty())
        return 0;
    return hasAvx2 ? opaqueSamplesAvx2(coverage, x, y, dx, dy, first, pixels)
                   : opaqueSamplesPlain(coverage, x, y, dx, dy, first, pixels);
}

} // namespace lumaflux
