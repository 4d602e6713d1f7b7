#include "render/pixel_blend.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The kernels blend without shortcuts for transparent or opaque groups: in
// text, groups switch between transparent, opaque and edge pixels too often
// for a branch to guess them. (The shaded mix skips groups its glow leaves
// empty: a glow's wide soft edge has long runs of them.) Eight pixels at a
// time with AVX2, four with SSE2 where the processor has no AVX2.

namespace lumaflux {

namespace {

inline QRgb over1(QRgb src, QRgb dst)
{
    return src + byteMul(dst, 255 - qAlpha(src));
}

// ---- SSE2, four pixels ----

// x * a / 255, a given per pixel in both 16-bit halves of its lane.
inline __m128i byteMul4(__m128i x, __m128i a)
{
    const __m128i rbMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(x, 8), a);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(x, rbMask), a);
    rb = _mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half);
    ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
    return _mm_or_si128(_mm_andnot_si128(rbMask, ag), _mm_srli_epi16(rb, 8));
}

inline __m128i over4(__m128i src, __m128i dst)
{
    __m128i a = _mm_srli_epi32(src, 24);
    a = _mm_sub_epi16(_mm_set1_epi16(255), _mm_or_si128(a, _mm_slli_epi32(a, 16)));
    return _mm_add_epi8(src, byteMul4(dst, a));
}

inline __m128i maskLanes4(const uchar* mask)
{
    uint32_t m4;
    std::memcpy(&m4, mask, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(m4)), zero), zero);
    return _mm_or_si128(a, _mm_slli_epi32(a, 16));
}

inline __m128i load4(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store4(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// ---- AVX2, eight pixels ----

#define LUMAFLUX_AVX2 __attribute__((target("avx2")))

LUMAFLUX_AVX2 inline __m256i byteMul8(__m256i x, __m256i a)
{
    const __m256i rbMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), a);
    __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(x, rbMask), a);
    rb = _mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half);
    ag = _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half);
    return _mm256_or_si256(_mm256_andnot_si256(rbMask, ag), _mm256_srli_epi16(rb, 8));
}

LUMAFLUX_AVX2 inline __m256i over8(__m256i src, __m256i dst)
{
    __m256i a = _mm256_srli_epi32(src, 24);
    a = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_or_si256(a, _mm256_slli_epi32(a, 16)));
    return _mm256_add_epi8(src, byteMul8(dst, a));
}

LUMAFLUX_AVX2 inline __m256i maskLanes8(const uchar* mask)
{
    const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask)));
    return _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
}

LUMAFLUX_AVX2 inline __m256i load8(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
LUMAFLUX_AVX2 inline void store8(void* p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

LUMAFLUX_AVX2 int blendOverAvx2(QRgb* dst, const QRgb* src, int n)
{
    int x = 0;
    for (; x + 8 <= n; x += 8)
        store8(dst + x, over8(load8(src + x), load8(dst + x)));
    return x;
}

LUMAFLUX_AVX2 int blendOverFadedAvx2(QRgb* dst, const QRgb* src, int n, uint alpha)
{
    const __m256i fade = _mm256_set1_epi16(short(alpha));
    int x = 0;
    for (; x + 8 <= n; x += 8)
        store8(dst + x, over8(byteMul8(load8(src + x), fade), load8(dst + x)));
    return x;
}

LUMAFLUX_AVX2 int blendTintAvx2(QRgb* dst, const uchar* mask, int n, QRgb color)
{
    const __m256i colors = _mm256_set1_epi32(int(color));
    int x = 0;
    for (; x + 8 <= n; x += 8)
        store8(dst + x, over8(byteMul8(colors, maskLanes8(mask + x)), load8(dst + x)));
    return x;
}

LUMAFLUX_AVX2 int blendColumnsAvx2(QRgb* dst, const uchar* mask, int n, const QRgb* colors)
{
    int x = 0;
    for (; x + 8 <= n; x += 8)
        store8(dst + x, over8(byteMul8(load8(colors + x), maskLanes8(mask + x)), load8(dst + x)));
    return x;
}

// Eight 16-bit weights spread to both halves of each pixel's lane.
LUMAFLUX_AVX2 inline __m256i weightLanes8(__m128i w)
{
    const __m256i a = _mm256_cvtepu16_epi32(w);
    return _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
}

// Sixteen bytes in 16-bit lanes.
LUMAFLUX_AVX2 inline __m256i bytes16(const uchar* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Eight pixels of a shaded mask from their weights (16-bit lanes): the colour
// weighs `weight`, dst shows through at `keep`; the black part adds to the alpha alone.
LUMAFLUX_AVX2 inline void shaded8(QRgb* dst, __m256i colors, __m128i weight, __m128i keep)
{
    const __m256i opacity = _mm256_slli_epi32(_mm256_cvtepu16_epi32(_mm_sub_epi16(_mm_set1_epi16(255), keep)), 24);
    const __m256i rgb = _mm256_and_si256(byteMul8(colors, weightLanes8(weight)), _mm256_set1_epi32(0x00ffffff));
    store8(dst, _mm256_adds_epu8(_mm256_or_si256(rgb, opacity), byteMul8(load8(dst), weightLanes8(keep))));
}

// The coverage of a mask row at column x: 0 outside its columns.
inline uint maskAt(const MaskRow& mask, int x)
{
    return mask.bits && x >= mask.left && x < mask.right ? mask.bits[x - mask.left] : 0;
}

void blendShadedMixPlain(QRgb* row, int from, int to, const MaskRow (&masks)[4], uint weight, QRgb color)
{
    for (int x = from; x < to; ++x) {
        auto mixed = [&](const MaskRow& high, const MaskRow& low) {
            return (maskAt(high, x) * weight + maskAt(low, x) * (256 - weight) + 128) >> 8;
        };
        row[x] = shadedPixel(row[x], mixed(masks[0], masks[1]), mixed(masks[2], masks[3]), color);
    }
}

// Sixteen mixed coverages from coverages in 16-bit lanes:
// (high * weight + low * (256 - weight) + 128) / 256.
LUMAFLUX_AVX2 inline __m256i mixedLanes(__m256i high, __m256i low, __m256i weight, __m256i rest)
{
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(high, weight), _mm256_mullo_epi16(low, rest));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// The same from two masks' bytes; a null mask reads as coverages of 0.
LUMAFLUX_AVX2 inline __m256i mixed16(const uchar* high, const uchar* low, __m256i weight, __m256i rest)
{
    const __m256i half = _mm256_set1_epi16(128);
    __m256i sum = high ? _mm256_mullo_epi16(bytes16(high), weight) : _mm256_setzero_si256();
    if (low)
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(bytes16(low), rest));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, half), 8);
}

// Sixteen pixels of a shaded mix from their mixed cover and dark part.
LUMAFLUX_AVX2 inline void shadedLanes16(QRgb* dst, __m256i cover, __m256i dark, __m256i colors)
{
    if (_mm256_testz_si256(cover, cover)) // the glow's empty edges leave dst as it is
        return;
    const __m256i lit = _mm256_sub_epi16(cover, dark);
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), cover);
    shaded8(dst, colors, _mm256_castsi256_si128(lit), _mm256_castsi256_si128(keep));
    shaded8(dst + 8, colors, _mm256_extracti128_si256(lit, 1), _mm256_extracti128_si256(keep, 1));
}

// Sixteen pixels of a shaded mix, each mask read straight from its row.
LUMAFLUX_AVX2 inline void shadedMix16(QRgb* dst, const uchar* coverHigh, const uchar* coverLow, const uchar* darkHigh,
    const uchar* darkLow, __m256i weight, __m256i rest, __m256i colors)
{
    shadedLanes16(dst, mixed16(coverHigh, coverLow, weight, rest), mixed16(darkHigh, darkLow, weight, rest), colors);
}

// A mask's coverages of columns x to x + 15, zero where it has none. A mask
// that begins or ends among them is read as the sixteen bytes of its row
// nearest to them, moved into place and cut with one shuffle.
LUMAFLUX_AVX2 inline __m128i maskBytes16(const MaskRow& mask, int x)
{
    if (!mask.bits || mask.right <= x || mask.left >= x + 16)
        return _mm_setzero_si128();
    if (mask.left <= x && mask.right >= x + 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.bits + (x - mask.left)));
    if (mask.right - mask.left < 16) { // too narrow to read sixteen bytes of it
        uchar bytes[16] = {};
        for (int c = std::max(mask.left, x); c < std::min(mask.right, x + 16); ++c)
            bytes[c - x] = mask.bits[c - mask.left];
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i first = _mm_set1_epi8(char(std::max(mask.left - x, 0)));
    const __m128i end = _mm_set1_epi8(char(std::min(mask.right - x, 16)));
    const __m128i outside = _mm_or_si128(
        _mm_cmplt_epi8(lane, first), _mm_cmpgt_epi8(_mm_add_epi8(lane, _mm_set1_epi8(1)), end));
    const int start = std::clamp(x, mask.left, mask.right - 16);
    const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.bits + (start - mask.left)));
    // Lane i takes byte i + x - start of what was read; lanes outside the mask take zero.
    const __m128i from = _mm_add_epi8(lane, _mm_set1_epi8(char(x - start)));
    return _mm_shuffle_epi8(read, _mm_or_si128(from, _mm_and_si128(outside, _mm_set1_epi8(char(0x80)))));
}

// Columns [x, end) of a shaded mix, at most sixteen, where a mask begins or
// ends or the row does: the masks read lane by lane, the pixels past `end`
// neither read nor written.
LUMAFLUX_AVX2 void shadedMixCut(
    QRgb* row, int x, int end, const MaskRow (&masks)[4], __m256i weight, __m256i rest, __m256i colors)
{
    __m256i lanes[4];
    for (int m = 0; m < 4; ++m)
        lanes[m] = _mm256_cvtepu8_epi16(maskBytes16(masks[m], x));
    const __m256i cover = mixedLanes(lanes[0], lanes[1], weight, rest);
    const __m256i dark = mixedLanes(lanes[2], lanes[3], weight, rest);
    QRgb* dst = row + x;
    const int n = end - x;
    if (n == 16) {
        shadedLanes16(dst, cover, dark, colors);
        return;
    }
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i firstHalf = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), index);
    const __m256i secondHalf = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - 8), index);
    auto* first = reinterpret_cast<int*>(dst);
    alignas(32) QRgb pixels[16];
    store8(pixels, _mm256_maskload_epi32(first, firstHalf));
    store8(pixels + 8, _mm256_maskload_epi32(first + 8, secondHalf));
    shadedLanes16(pixels, cover, dark, colors);
    _mm256_maskstore_epi32(first, firstHalf, load8(pixels));
    _mm256_maskstore_epi32(first + 8, secondHalf, load8(pixels + 8));
}

// Sixteen columns at a time: between two columns where a mask begins or ends,
// each mask is read straight from its row or not at all; the groups of sixteen
// that such a column cuts, and the last few columns, are read lane by lane.
LUMAFLUX_AVX2 void blendShadedMixAvx2(QRgb* row, int from, int to, const MaskRow (&masks)[4], uint weight, QRgb color)
{
    const __m256i colors = _mm256_set1_epi32(int(color));
    const __m256i high = _mm256_set1_epi16(short(weight)), low = _mm256_set1_epi16(short(256 - weight));
    for (int x = from; x < to;) {
        int next = to; // the next column after x where a mask begins or ends
        for (const MaskRow& mask : masks) {
            if (!mask.bits)
                continue;
            if (mask.left > x)
                next = std::min(next, mask.left);
            if (mask.right > x)
                next = std::min(next, mask.right);
        }
        if (next - x < 16) {
            const int end = std::min(x + 16, to);
            shadedMixCut(row, x, end, masks, high, low, colors);
            x = end;
            continue;
        }
        const uchar* bits[4] = {};
        for (int m = 0; m < 4; ++m) {
            if (masks[m].bits && x >= masks[m].left && x < masks[m].right)
                bits[m] = masks[m].bits + (x - masks[m].left);
        }
        const int groups = (next - x) / 16;
        for (int g = 0; g < groups; ++g) {
            auto at = [g](const uchar* p) { return p ? p + g * 16 : nullptr; };
            shadedMix16(row + x + g * 16, at(bits[0]), at(bits[1]), at(bits[2]), at(bits[3]), high, low, colors);
        }
        x += groups * 16;
    }
}

// The bilinear blend of four premultiplied pixels with weights in 256ths.
inline QRgb interpolate(QRgb tl, QRgb tr, QRgb bl, QRgb br, uint wx, uint wy)
{
    auto mix = [](QRgb a, QRgb b, uint w) {
        const uint rb = (((a & 0x00ff00ff) * (256 - w) + (b & 0x00ff00ff) * w) >> 8) & 0x00ff00ff;
        const uint ag = (((a >> 8) & 0x00ff00ff) * (256 - w) + ((b >> 8) & 0x00ff00ff) * w) & 0xff00ff00;
        return rb | ag;
    };
    return mix(mix(tl, tr, wx), mix(bl, br, wx), wy);
}

inline QRgb texel(const SampledImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return 0;
    return image.bits[y * image.stride + x];
}

// 8-bit weights of a coordinate's fraction, as the raster engine takes them.
inline uint weight(float f)
{
    return uint(f * 256) & 0xff;
}

void blendSampledFrom(int i, QRgb* dst, int n, const SampledImage& image, float x, float y, float dx, float dy, uint alpha)
{
    for (; i < n; ++i) {
        const float sx = x + float(i) * dx;
        const float sy = y + float(i) * dy;
        const float fx = std::floor(sx);
        const float fy = std::floor(sy);
        const int x0 = int(fx);
        const int y0 = int(fy);
        QRgb s = interpolate(texel(image, x0, y0), texel(image, x0 + 1, y0), texel(image, x0, y0 + 1),
            texel(image, x0 + 1, y0 + 1), weight(sx - fx), weight(sy - fy));
        if (alpha != 255)
            s = byteMul(s, alpha);
        dst[i] = over1(s, dst[i]);
    }
}

// The two-tap blend of eight pixel pairs, in 16-bit lanes.
LUMAFLUX_AVX2 inline __m256i mix8(__m256i a, __m256i b, __m256i w)
{
    const __m256i rbMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    __m256i rb = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_and_si256(a, rbMask), inverse), _mm256_mullo_epi16(_mm256_and_si256(b, rbMask), w));
    __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(a, 8), rbMask), inverse),
        _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(b, 8), rbMask), w));
    rb = _mm256_and_si256(_mm256_srli_epi16(rb, 8), rbMask);
    ag = _mm256_andnot_si256(rbMask, ag);
    return _mm256_or_si256(rb, ag);
}

// All ones in the lanes where 0 <= v <= last.
LUMAFLUX_AVX2 inline __m256i inRange(__m256i v, __m256i last)
{
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), v), _mm256_cmpgt_epi32(v, last));
    return _mm256_xor_si256(outside, _mm256_set1_epi32(-1));
}

// The left and right taps of eight samples whose taps all lie inside the image: each
// pair is next to each other in memory, so one 64-bit gather fetches both (half the
// elements of gathering each tap on its own).
LUMAFLUX_AVX2 inline void tapPairs8(const QRgb* bits, __m256i index, __m256i& left, __m256i& right)
{
    const auto* base = reinterpret_cast<const long long*>(bits);
    const __m256 low = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(index), 4));
    const __m256 high = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(index, 1), 4));
    // low: l0 r0 l1 r1 | l2 r2 l3 r3, high: l4 r4 l5 r5 | l6 r6 l7 r7.
    const __m256i evens = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i odds = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    left = _mm256_permute4x64_epi64(evens, _MM_SHUFFLE(3, 1, 2, 0));
    right = _mm256_permute4x64_epi64(odds, _MM_SHUFFLE(3, 1, 2, 0));
}

LUMAFLUX_AVX2 void blendSampledAvx2(
    QRgb* dst, int first, int n, const SampledImage& image, float x, float y, float dx, float dy, uint alpha)
{
    const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lastX = _mm256_set1_epi32(image.width - 1);
    const __m256i lastY = _mm256_set1_epi32(image.height - 1);
    const __m256i stride = _mm256_set1_epi32(int(image.stride));
    const __m256i byteMask = _mm256_set1_epi32(0xff);
    const __m256i fade = _mm256_set1_epi16(short(alpha));
    const int* base = reinterpret_cast<const int*>(image.bits);
    const __m256i laneNumbers = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Eight at a time; the last group, shorter, with the lanes past the end left alone.
    for (int i = first; i < n; i += 8) {
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), laneNumbers);
        const __m256 index = _mm256_add_ps(_mm256_set1_ps(float(i)), steps);
        const __m256 sx = _mm256_add_ps(_mm256_set1_ps(x), _mm256_mul_ps(index, _mm256_set1_ps(dx)));
        const __m256 sy = _mm256_add_ps(_mm256_set1_ps(y), _mm256_mul_ps(index, _mm256_set1_ps(dy)));
        const __m256 fx = _mm256_floor_ps(sx);
        const __m256 fy = _mm256_floor_ps(sy);
        const __m256i x0 = _mm256_cvttps_epi32(fx);
        const __m256i y0 = _mm256_cvttps_epi32(fy);
        const __m256i x1 = _mm256_add_epi32(x0, _mm256_set1_epi32(1));
        const __m256i y1 = _mm256_add_epi32(y0, _mm256_set1_epi32(1));
        const __m256i inX0 = _mm256_and_si256(inRange(x0, lastX), lanes),
                      inX1 = _mm256_and_si256(inRange(x1, lastX), lanes);
        const __m256i inY0 = inRange(y0, lastY), inY1 = inRange(y1, lastY);
        if (_mm256_testz_si256(_mm256_or_si256(inX0, inX1), _mm256_or_si256(inY0, inY1)))
            continue; // all outside the image
        const __m256i row0 = _mm256_mullo_epi32(y0, stride);
        const __m256i row1 = _mm256_add_epi32(row0, stride);
        __m256i tl, tr, bl, br;
        const __m256i inside = _mm256_and_si256(_mm256_and_si256(inX0, inX1), _mm256_and_si256(inY0, inY1));
        if (_mm256_movemask_epi8(inside) == -1) { // all eight, every tap inside
            tapPairs8(image.bits, _mm256_add_epi32(row0, x0), tl, tr);
            tapPairs8(image.bits, _mm256_add_epi32(row1, x0), bl, br);
        } else {
            tl = _mm256_mask_i32gather_epi32(zero, base, _mm256_add_epi32(row0, x0), _mm256_and_si256(inX0, inY0), 4);
            tr = _mm256_mask_i32gather_epi32(zero, base, _mm256_add_epi32(row0, x1), _mm256_and_si256(inX1, inY0), 4);
            bl = _mm256_mask_i32gather_epi32(zero, base, _mm256_add_epi32(row1, x0), _mm256_and_si256(inX0, inY1), 4);
            br = _mm256_mask_i32gather_epi32(zero, base, _mm256_add_epi32(row1, x1), _mm256_and_si256(inX1, inY1), 4);
        }
        __m256i wx = _mm256_and_si256(
            _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(sx, fx), _mm256_set1_ps(256))), byteMask);
        __m256i wy = _mm256_and_si256(
            _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(sy, fy), _mm256_set1_ps(256))), byteMask);
        wx = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
        wy = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        __m256i sample = mix8(mix8(tl, tr, wx), mix8(bl, br, wx), wy);
        if (alpha != 255)
            sample = byteMul8(sample, fade);
        int* out = reinterpret_cast<int*>(dst + i);
        if (n - i >= 8)
            store8(out, over8(sample, load8(out)));
        else
            _mm256_maskstore_epi32(out, lanes, over8(sample, _mm256_maskload_epi32(out, lanes)));
    }
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");

} // namespace

void blendOver(QRgb* dst, const QRgb* src, int n)
{
    int x = hasAvx2 ? blendOverAvx2(dst, src, n) : 0;
    for (; x + 4 <= n; x += 4)
        store4(dst + x, over4(load4(src + x), load4(dst + x)));
    for (; x < n; ++x)
        dst[x] = over1(src[x], dst[x]);
}

void blendOverFaded(QRgb* dst, const QRgb* src, int n, uint alpha)
{
    int x = hasAvx2 ? blendOverFadedAvx2(dst, src, n, alpha) : 0;
    const __m128i fade = _mm_set1_epi16(short(alpha));
    for (; x + 4 <= n; x += 4)
        store4(dst + x, over4(byteMul4(load4(src + x), fade), load4(dst + x)));
    for (; x < n; ++x)
        dst[x] = over1(byteMul(src[x], alpha), dst[x]);
}

void mixMasks(uchar* out, const uchar* a, const uchar* b, int n, uint weight)
{
    const __m128i wa = _mm_set1_epi16(short(weight));
    const __m128i wb = _mm_set1_epi16(short(256 - weight));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = b ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)) : zero;
        auto half8 = [&](__m128i pa, __m128i pb) {
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(pa, wa), _mm_mullo_epi16(pb, wb));
            return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
        };
        const __m128i low = half8(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
        const __m128i high = half8(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    for (; x < n; ++x)
        out[x] = uchar((a[x] * weight + (b ? b[x] : 0) * (256 - weight) + 128) >> 8);
}

void blendTint(QRgb* dst, const uchar* mask, int n, QRgb color)
{
    int x = hasAvx2 ? blendTintAvx2(dst, mask, n, color) : 0;
    const __m128i colors = _mm_set1_epi32(int(color));
    for (; x + 4 <= n; x += 4)
        store4(dst + x, over4(byteMul4(colors, maskLanes4(mask + x)), load4(dst + x)));
    for (; x < n; ++x)
        dst[x] = over1(byteMul(color, mask[x]), dst[x]);
}

void blendSampled(
    QRgb* line, int first, int last, const SampledImage& image, float x, float y, float dx, float dy, uint alpha)
{
    if (hasAvx2)
        blendSampledAvx2(line, first, last, image, x, y, dx, dy, alpha);
    else
        blendSampledFrom(first, line, last, image, x, y, dx, dy, alpha);
}

void blendSampledPlain(
    QRgb* line, int first, int last, const SampledImage& image, float x, float y, float dx, float dy, uint alpha)
{
    blendSampledFrom(first, line, last, image, x, y, dx, dy, alpha);
}

QRgb shadedPixel(QRgb dst, uint cover, uint dark, QRgb color)
{
    const QRgb lit = (byteMul(color, cover - dark) & 0x00ffffff) | (cover << 24), shown = byteMul(dst, 255 - cover);
    QRgb out = 0;
    for (int shift = 0; shift < 32; shift += 8) // each channel added with saturation
        out |= std::min(((lit >> shift) & 0xff) + ((shown >> shift) & 0xff), 255u) << shift;
    return out;
}

void blendShadedMix(QRgb* row, int from, int to, const MaskRow (&masks)[4], uint weight, QRgb color)
{
    if (hasAvx2)
        blendShadedMixAvx2(row, from, to, masks, weight, color);
    else
        blendShadedMixPlain(row, from, to, masks, weight, color);
}

Shade glowLayersShade(uint glow, uint outline, uint fill)
{
    auto div255 = [](uint x) { return (x + (x >> 8) + 0x80) >> 8; };
    // What shows through the fill and the outline, and of that, what the glow leaves.
    const uint through = div255((255 - fill) * (255 - outline));
    const uint weight = fill + div255(through * glow);
    const uint cover = 255 - div255(through * (255 - glow));
    return Shade{uchar(cover), uchar(cover > weight ? cover - weight : 0)};
}

void blendColumns(QRgb* dst, const uchar* mask, int n, const QRgb* colors)
{
    int x = hasAvx2 ? blendColumnsAvx2(dst, mask, n, colors) : 0;
    for (; x + 4 <= n; x += 4)
        store4(dst + x, over4(byteMul4(load4(colors + x), maskLanes4(mask + x)), load4(dst + x)));
    for (; x < n; ++x)
        dst[x] = over1(byteMul(colors[x], mask[x]), dst[x]);
}

} // namespace lumaflux
