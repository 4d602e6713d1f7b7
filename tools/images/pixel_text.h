#pragma once
// Text as a grid of dots from a pixel typeface: each glyph is drawn at the
// face's own pixel size and every dot that its outline covers by half or more
// is set, so the result does not hang on the rasteriser's hinting.
#include <QPainter>
#include <QString>

#include <vector>

namespace lumaflux {

struct DotGrid {
    int width = 0; // in dots
    int height = 0;
    std::vector<bool> dots; // row by row

    bool at(int x, int y) const { return dots[size_t(y) * size_t(width) + size_t(x)]; }
    // The first and last rows that hold a dot; {0, -1} when there is none.
    std::pair<int, int> inkRows() const;
};

// The DotGothic16 face (Debian's fonts-dotgothic16), whose glyphs are drawn on
// a grid of 16 dots per em; an empty string when it is not installed.
QString dotGothicFamily();

// text laid out at pixelSize (the face's grid size), one cell per dot.
DotGrid rasteriseDots(const QString& family, int pixelSize, const QString& text);

// Fills every set dot of grid as a dotSize square, the grid's top left at origin.
void drawDots(QPainter& painter, const DotGrid& grid, QPointF origin, qreal dotSize, const QColor& color);

} // namespace lumaflux
