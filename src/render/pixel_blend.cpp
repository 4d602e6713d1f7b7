#include "pixel_blend.h"

#include <immintrin.h>

#include <cstring>

// Every kernel blends without shortcuts for transparent or opaque groups: in
// text, groups switch between transparent, opaque and edge pixels too often
// for a branch to guess them. Eight pixels at a time with AVX2, four with SSE2
// where the processor has no AVX2.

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

inline __m128i load4(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store4(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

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

LUMAFLUX_AVX2 inline __m256i load8(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
LUMAFLUX_AVX2 inline void store8(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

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

void blendTint(QRgb* dst, const uchar* mask, int n, QRgb color)
{
    int x = hasAvx2 ? blendTintAvx2(dst, mask, n, color) : 0;
    const __m128i colors = _mm_set1_epi32(int(color));
    for (; x + 4 <= n; x += 4)
        store4(dst + x, over4(byteMul4(colors, maskLanes4(mask + x)), load4(dst + x)));
    for (; x < n; ++x)
        dst[x] = over1(byteMul(color, mask[x]), dst[x]);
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
