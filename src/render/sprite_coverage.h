#pragma once
// Which pixels of a sprite carry ink (alpha above 0) and which are opaque
// (alpha 255), one bit per pixel. Lets the compositor skip whatever an opaque
// comment in front will paint over anyway.
#include "render/sprite_memory.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumaflux {

using CoverageBits = std::vector<uint64_t, SpriteMemoryAllocator<uint64_t>>;

struct SpriteCoverage {
    int width = 0;
    int height = 0;
    // Whole 64-bit words per row, with a word of zeros before and after each
    // row so that reading 64 bits at any offset from -64 to the width needs no checks.
    int wordsPerRow = 0;
    CoverageBits ink;
    CoverageBits opaque;
    // Pixels that are opaque together with their right, lower and lower-right
    // neighbours: a bilinear sample taken between those four is opaque. Only
    // for colour images (masks are not drawn turned); empty for masks.
    CoverageBits opaqueSquare;
    // The rectangle holding every opaque pixel (empty when there is none): a
    // glow's wide soft edge is looked up no further.
    QRect opaqueBounds;

    const uint64_t* inkRow(int y) const { return ink.data() + size_t(y) * size_t(wordsPerRow) + 1; }
    const uint64_t* opaqueRow(int y) const { return opaque.data() + size_t(y) * size_t(wordsPerRow) + 1; }
    const uint64_t* opaqueSquareRow(int y) const { return opaqueSquare.data() + size_t(y) * size_t(wordsPerRow) + 1; }
    size_t bytes() const { return (ink.size() + opaque.size() + opaqueSquare.size()) * sizeof(uint64_t); }
};

// For ARGB32 premultiplied images and 8-bit masks.
std::shared_ptr<const SpriteCoverage> computeCoverage(const QImage& image);

// The 64 bits of a coverage row starting at pixel `offset` (bit 0 is that
// pixel), for offsets from -63 to the width - 1; pixels outside the row read as 0.
inline uint64_t bitsAt(const uint64_t* row, int offset)
{
    const int word = offset >> 6; // rounds down, also below 0
    const int shift = offset & 63;
    return (row[word] >> shift) | ((row[word + 1] << 1) << (63 - shift));
}

// Of the pixels first + b of a line for each bit b set in pixels, those whose
// bilinear sample at (x + i * dx, y + i * dy) (pixel i, computed as the
// blending does) is opaque because all four of its taps are; bit b of the result for pixel first + b.
uint64_t opaqueSamples(const SpriteCoverage& coverage, float x, float y, float dx, float dy, int first, uint64_t pixels);
// The same without the processor's vector extensions (for comparison in tests).
uint64_t opaqueSamplesPlain(
    const SpriteCoverage& coverage, float x, float y, float dx, float dy, int first, uint64_t pixels);

} // namespace lumaflux
