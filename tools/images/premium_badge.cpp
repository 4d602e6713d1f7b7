/*
 * Paints a small fixed picture from a table of horizontal runs, one entry per row that has any
 * ink. The image is cleared to transparent first, and the black and then the white runs are
 * written over it pixel by pixel, so whatever the table leaves out stays see-through.
 */
#include "premium_badge.h"

#include <initializer_list>
#include <utility>

namespace lumaflux {

namespace {

using Span = std::pair<int, int>; // first and last x, inclusive

// Both ends of a run are painted, so {5, 5} is one pixel. Row 7 has black at 1, 11 and 14, with
// white filling 2 to 10 and 12 to 13.
struct Row {
    int y;
    std::initializer_list<Span> black;
    std::initializer_list<Span> white;
};

// Rows not listed are fully transparent.
const Row kRows[] = {
    {2, {{5, 5}, {10, 10}}, {}},
    {3, {{5, 6}, {9, 10}}, {}},
    {4, {{6, 6}, {9, 9}}, {}},
    {5, {{2, 13}}, {}},
    {6, {{1, 1}, {14, 14}}, {{2, 13}}},
    {7, {{1, 1}, {11, 11}, {14, 14}}, {{2, 10}, {12, 13}}},
    {8, {{1, 1}, {4, 4}, {14, 14}}, {{2, 3}, {5, 13}}},
    {9, {{1, 1}, {7, 8}, {14, 14}}, {{2, 6}, {9, 13}}},
    {10, {{1, 1}, {6, 9}, {14, 14}}, {{2, 5}, {10, 13}}},
    {11, {{1, 1}, {14, 14}}, {{2, 13}}},
    {12, {{2, 13}}, {}},
    {13, {{4, 6}, {9, 11}}, {}},
    {14, {{5, 5}, {10, 10}}, {}},
};

} // namespace

QImage makePremiumBadge()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the clearing can't be left out.
    image.fill(Qt::transparent);
    for (const Row& row : kRows) {
        for (const Span& span : row.black) {
            for (int x = span.first; x <= span.second; ++x)
                image.setPixel(x, row.y, qRgba(0, 0, 0, 255));
        }
        for (const Span& span : row.white) {
            for (int x = span.first; x <= span.second; ++x)
                image.setPixel(x, row.y, qRgba(255, 255, 255, 255));
        }
    }
    return image;
}

} // namespace lumaflux
