#pragma once
// The page's soft looks as pictures computed once on the CPU: the blurred
// colour blobs behind the page and the blurred shadows under its boxes. Drawn
// as images, they cost the scene graph nothing per frame and look the same
// with or without a graphics card.
#include <QColor>
#include <QImage>
#include <QQuickImageProvider>

namespace lumaflux {

// A disc of the given diameter filled with a circle gradient sized to its box's
// farthest corner (inner at the centre, outer at 70 % and beyond), blurred by a
// Gaussian of standard deviation sigma. The picture has 3 sigma of room on each
// side and is made at 1/downscale of the size (the blur leaves no detail that
// the lower resolution would lose); premultiplied ARGB.
QImage blurredDisc(int diameter, QColor inner, QColor outer, double sigma, int downscale);

// The shadow of a rounded box: its nine-slice picture, a box with corner radius
// `radius` filled with colour and blurred by a Gaussian of standard deviation
// sigma, with room for the blur around it, and cut out where the box itself
// stands (offsetY above the shadow), as a page draws box shadows. Stretch its
// middle row and column to any box size; the border to keep on each side is
// shadowSliceBorder(). offsetY must not exceed the blur's room (3 sigma).
QImage roundedShadow(int radius, double sigma, QColor colour, int offsetY = 0);
int shadowSliceBorder(int radius, double sigma);
// The same shadow for one box size, for boxes too small to slice (smaller than
// 2 * (radius + 3 sigma) across): the picture is the box's plus the blur's room.
QImage boxShadow(QSize box, int radius, double sigma, QColor colour, int offsetY = 0);

// What a frosted pane shows of the picture behind it: the area blurred by a
// Gaussian of standard deviation sigma that reads nothing outside the area
// (its edge pixels repeat outwards), as a page's backdrop blur does. Large
// blurs are computed on a smaller copy: the result may be smaller than the
// area, to be stretched back over it with smooth filtering.
QImage blurredBackdrop(const QImage& area, double sigma);

// Serves "image://looks/disc/DIAMETER/SIGMA/INNER/OUTER" (colours as #aarrggbb)
// "image://looks/shadow/RADIUS/SIGMA/OFFSETY/COLOUR" and
// "image://looks/boxshadow/WIDTH/HEIGHT/RADIUS/SIGMA/OFFSETY/COLOUR".
class SoftLooksProvider : public QQuickImageProvider {
public:
    SoftLooksProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace lumaflux
