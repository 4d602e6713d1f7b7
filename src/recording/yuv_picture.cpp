#include "recording/yuv_picture.h"

#include <cstddef>

namespace lumaflux::recording {

namespace {

// BT.709 in fixed point (15 fraction bits), scaled to the limited range:
// luma 219/255, chroma 224/255 of the full swing. Each chroma row sums to zero,
// so greys keep Cb = Cr = 128 exactly.
constexpr int kYR = 5983, kYG = 20128, kYB = 2032;
constexpr int kUR = -3298, kUG = -11095, kUB = 14393;
constexpr int kVR = 14393, kVG = -13073, kVB = -1320;
constexpr int kShift = 15;

// One row of luma. Plain loops over whole rows, so that the compiler turns them
// into vector code.
void lumaRow(const uint8_t* __restrict bgra, uint8_t* __restrict luma, int width)
{
    for (int x = 0; x < width; ++x) {
        const int b = bgra[4 * x], g = bgra[4 * x + 1], r = bgra[4 * x + 2];
        luma[x] = uint8_t((kYR * r + kYG * g + kYB * b + (16 << kShift) + (1 << (kShift - 1))) >> kShift);
    }
}

// One row of chroma from two rows of pixels: each sample from the sums of a
// 2 x 2 block (two more fraction bits).
void chromaRow(const uint8_t* __restrict top, const uint8_t* __restrict bottom, uint8_t* __restrict cb,
    uint8_t* __restrict cr, int samples)
{
    constexpr int shift = kShift + 2;
    constexpr int offset = (128 << shift) + (1 << (shift - 1));
    for (int x = 0; x < samples; ++x) {
        const uint8_t* a = top + 8 * x;
        const uint8_t* b = bottom + 8 * x;
        const int sumB = a[0] + a[4] + b[0] + b[4];
        const int sumG = a[1] + a[5] + b[1] + b[5];
        const int sumR = a[2] + a[6] + b[2] + b[6];
        cb[x] = uint8_t((kUR * sumR + kUG * sumG + kUB * sumB + offset) >> shift);
        cr[x] = uint8_t((kVR * sumR + kVG * sumG + kVB * sumB + offset) >> shift);
    }
}

} // namespace

void convertBgraToYuv420(const uint8_t* bgra, int stride, int width, int height, const YuvPlanes& out)
{
    const int pairs = width / 2;
    for (int y = 0; y < height; y += 2) {
        const uint8_t* top = bgra + std::ptrdiff_t(y) * stride;
        // An odd last row pairs with itself.
        const uint8_t* bottom = y + 1 < height ? top + stride : top;
        uint8_t* lumaTop = out.data[0] + std::ptrdiff_t(y) * out.linesize[0];
        uint8_t* cb = out.data[1] + std::ptrdiff_t(y / 2) * out.linesize[1];
        uint8_t* cr = out.data[2] + std::ptrdiff_t(y / 2) * out.linesize[2];
        lumaRow(top, lumaTop, width);
        if (bottom != top)
            lumaRow(bottom, lumaTop + out.linesize[0], width);
        chromaRow(top, bottom, cb, cr, pairs);
        if (width & 1) {
            // So does an odd last column: the block is its two pixels twice.
            const uint8_t* a = top + std::ptrdiff_t(width - 1) * 4;
            const uint8_t* b = bottom + std::ptrdiff_t(width - 1) * 4;
            const uint8_t block[8] = {a[0], a[1], a[2], 0, a[0], a[1], a[2], 0};
            const uint8_t blockBelow[8] = {b[0], b[1], b[2], 0, b[0], b[1], b[2], 0};
            chromaRow(block, blockBelow, cb + pairs, cr + pairs, 1);
        }
    }
}

} // namespace lumaflux::recording
