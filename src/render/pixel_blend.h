#pragma once
// Source-over blending of premultiplied ARGB pixels into a row of the overlay:
// eight pixels at a time with AVX2 where the processor has it, four with SSE2
// otherwise, without shortcuts for transparent or opaque groups (see the .cpp).
// The kernels are written for x86-64 processors only.
#include <QRgb>
#include <QtGlobal>

#include <cstdint>

namespace lumaflux {

// x * a / 255 on all four channels of a premultiplied pixel, rounded as the raster engine does.
inline uint byteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// src over dst for n pixels.
void blendOver(QRgb* dst, const QRgb* src, int n);
// src faded to alpha / 255, over dst.
void blendOverFaded(QRgb* dst, const QRgb* src, int n, uint alpha);
// One premultiplied colour at the coverages of an 8-bit mask, over dst.
void blendTint(QRgb* dst, const uchar* mask, int n, QRgb color);
// out = a * weight / 256 + b * (256 - weight) / 256, rounded, for n coverages;
// b may be null for coverages of 0.
void mixMasks(uchar* out, const uchar* a, const uchar* b, int n, uint weight);
// Opaque per-column colours at the coverages of an 8-bit mask, over dst.
void blendColumns(QRgb* dst, const uchar* mask, int n, const QRgb* colors);

// A mask in one opaque premultiplied colour of which a part is black (a
// glowing comment with its black outline): the pixel is hidden at `cover` / 255,
// and of that, `dark` / 255 is black and the rest the colour. Per pixel, with
// x / 255 rounded as byteMul does: the colour's channels weigh cover - dark,
// dst shows through at 255 - cover, each channel added with saturation; dark
// must not exceed cover.
QRgb shadedPixel(QRgb dst, uint cover, uint dark, QRgb color);
// A row of an 8-bit mask placed on a target row: its coverages of columns
// left to right - 1 start at `bits`; every other column reads as 0, as do all
// columns when `bits` is null.
struct MaskRow {
    const uchar* bits = nullptr;
    int left = 0;
    int right = 0;
};
// Columns from to to - 1 of a target row: the cover (masks[0] and masks[1])
// and its dark part (masks[2] and masks[3]), each two masks mixed as mixMasks
// mixes them (`weight` / 256 of the first), blended as shadedPixel blends.
void blendShadedMix(QRgb* row, int from, int to, const MaskRow (&masks)[4], uint weight, QRgb color);

// The cover and the dark part of a glowing shape's three layers, from the
// bottom up: a glow at the coverage `glow` in the colour, a black outline at
// `outline`, and the fill with its own glow at `fill` in the same colour.
// Blended with blendShaded, within a level or two of drawing the three layers
// one after the other.
struct Shade {
    uchar cover = 0;
    uchar dark = 0;
};
Shade glowLayersShade(uint glow, uint outline, uint fill);

// A premultiplied image read with bilinear filtering; outside it everything is transparent.
struct SampledImage {
    const QRgb* bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0; // pixels from one row to the next
};

// Samples the image along a line and blends the samples, faded to alpha / 255,
// over pixels first to last - 1 of the line: pixel i takes the sample at
// (x + i * dx, y + i * dy), in the image's pixel units with pixel centres at
// whole numbers. Each pixel's sample point depends only on i, so a line can be
// blended in pieces.
void blendSampled(
    QRgb* line, int first, int last, const SampledImage& image, float x, float y, float dx, float dy, uint alpha);
// The same without the processor's vector extensions (for comparison in tests).
void blendSampledPlain(
    QRgb* line, int first, int last, const SampledImage& image, float x, float y, float dx, float dy, uint alpha);

} // namespace lumaflux
