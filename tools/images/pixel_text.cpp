/*
 * Makes dot grids from an outline font and paints them as squares. The text is drawn at eight
 * times its size without smoothing, then each block of 8 x 8 samples is counted and reduced to one
 * dot. Callers get the family name first, rasterise with it, and can use the inked rows to place
 * the grid without its blank margins.
 */
#include "pixel_text.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainterPath>

#include <cmath>

namespace lumaflux {

namespace {

constexpr int kOversample = 8; // samples per dot along each axis

} // namespace

std::pair<int, int> DotGrid::inkRows() const
{
    // One dot is enough to mark a row, hence the break. With no dots the result makes last - first
    // + 1 equal 0, so height sums need no special case.
    int first = -1;
    int last = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (at(x, y)) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? std::pair{0, -1} : std::pair{first, last};
}

QString dotGothicFamily()
{
    // The font is registered on the first call and the result kept, an empty one too. A failed
    // load gives the id -1, for which Qt lists no families.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

DotGrid rasteriseDots(const QString& family, int pixelSize, const QString& text)
{
    QFont font(family);
    font.setPixelSize(pixelSize * kOversample);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    QPainterPath path;
    const QFontMetricsF metrics(font);
    // addText places the baseline, so moving it down by the ascent puts the top of the line at y =
    // 0, inside the image.
    path.addText(0, metrics.ascent(), font, text);

    DotGrid grid;
    grid.width = int(std::ceil(metrics.horizontalAdvance(text) / kOversample));
    grid.height = int(std::ceil(metrics.height() / kOversample));
    grid.dots.assign(size_t(grid.width) * size_t(grid.height), false);

    // The outline is filled with coverage at kOversample samples per dot;
    // a dot is set when at least half of its samples are covered.
    QImage coverage(grid.width * kOversample, grid.height * kOversample, QImage::Format_Grayscale8);
    coverage.fill(0);
    {
        // The inner scope ends the painter before the samples are read. Without antialiasing each
        // sample is either 0 or full, so counting the nonzero ones measures the area.
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(path, Qt::white);
    }
    // 32 of the 64 samples.
    const int half = kOversample * kOversample / 2;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < kOversample; ++sy) {
                // Each line is fetched on its own because QImage may pad its rows.
                const uchar* line = coverage.constScanLine(y * kOversample + sy) + x * kOversample;
                for (int sx = 0; sx < kOversample; ++sx)
                    covered += line[sx] != 0;
            }
            grid.dots[size_t(y) * size_t(grid.width) + size_t(x)] = covered >= half;
        }
    }
    return grid;
}

void drawDots(QPainter& painter, const DotGrid& grid, QPointF origin, qreal dotSize, const QColor& color)
{
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            if (grid.at(x, y))
                painter.fillRect(QRectF(origin.x() + x * dotSize, origin.y() + y * dotSize, dotSize, dotSize), color);
        }
    }
}

} // namespace lumaflux
