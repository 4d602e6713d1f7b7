#include "app_icon.h"

#include "pixel_capitals.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstring>

namespace lumaflux {

namespace {

const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);

// The three lines of the name on the screen.
const char* const kLines[] = {"LUMA", "FLUX", "RADUR"};

enum class Text { Glyphs5x7, Glyphs3x5, Bars };

// One size's layout, in whole pixels.
struct Plan {
    int size;
    bool smooth;              // anti-aliased antennas and rounded corners
    int side;                 // transparent columns at each side of the body
    int antennas;             // rows above the body
    int feet;                 // rows under the body
    std::array<int, 3> bands; // black, white, black around the screen
    Text text;
    int dot; // pixels per text dot (Bars: pixels per letter)
    int pad; // dots between the text and the bubble's edge
};

// Hand-tuned per size: the smallest show the name as three bars, the middle
// ones in 3 x 5 or 5 x 7 capitals with one pixel per dot.
const Plan kPlans[] = {
    {16, false, 0, 3, 1, {1, 0, 0}, Text::Bars, 2, 1},
    {24, false, 0, 4, 2, {1, 1, 1}, Text::Bars, 2, 1},
    {32, false, 0, 3, 2, {1, 1, 1}, Text::Glyphs3x5, 1, 1},
    {48, true, 0, 6, 3, {2, 2, 2}, Text::Glyphs5x7, 1, 1},
    {64, true, 1, 9, 4, {3, 2, 3}, Text::Glyphs5x7, 1, 2},
    {128, true, 3, 18, 8, {6, 4, 6}, Text::Glyphs5x7, 2, 2},
    {256, true, 6, 36, 16, {12, 8, 12}, Text::Glyphs5x7, 4, 2},
};

void fillRounded(QPainter& p, const QRect& r, qreal radius, const QColor& color, bool smooth)
{
    if (smooth && radius > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(r), radius, radius);
        p.fillPath(path, color);
    } else {
        p.fillRect(r, color);
    }
}

int lineLength(int line)
{
    return int(std::strlen(kLines[line]));
}

DotGrid lineDots(const Plan& plan, int line)
{
    return capitalDots(kLines[line], plan.text == Text::Glyphs5x7 ? CapitalsSize::Large5x7 : CapitalsSize::Small3x5);
}

// The text block's size in pixels: three lines one dot apart; bars are one
// pixel high, one pixel apart and as long as their letters.
QSize textSize(const Plan& plan)
{
    if (plan.text == Text::Bars) {
        const int longest = std::max({lineLength(0), lineLength(1), lineLength(2)});
        return QSize(longest * plan.dot, 5);
    }
    int width = 0;
    for (int line = 0; line < 3; ++line)
        width = std::max(width, lineDots(plan, line).width);
    return QSize(width, 3 * lineDots(plan, 0).height + 2) * plan.dot;
}

void drawText(QPainter& p, const Plan& plan, QPoint origin)
{
    for (int line = 0; line < 3; ++line) {
        if (plan.text == Text::Bars) {
            p.fillRect(QRect(origin.x(), origin.y() + 2 * line, lineLength(line) * plan.dot, 1), kPaper);
            continue;
        }
        const DotGrid dots = lineDots(plan, line);
        drawDots(p, dots, origin + QPoint(0, line * (dots.height + 1) * plan.dot), plan.dot, kPaper);
    }
}

// Clears single pixels at the corners of r, so that a square-cornered shape
// of the small sizes reads as rounded.
void cutCorners(QPainter& p, const QRect& r)
{
    const auto mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        p.fillRect(QRect(corner, QSize(1, 1)), Qt::transparent);
    p.setCompositionMode(mode);
}

// The black bubble centred on the screen (raised to leave room for its tail
// when there is some), with the name inside.
void drawBubble(QPainter& p, const Plan& plan, const QRect& screen)
{
    const QSize text = textSize(plan);
    const int pad = plan.pad * std::max(1, plan.text == Text::Bars ? 1 : plan.dot);
    const QSize bubble(text.width() + 2 * pad, text.height() + 2 * pad);
    const int room = screen.height() - bubble.height();
    const int tail = room >= 6 ? room / 3 : 0;
    const QRect box(screen.x() + (screen.width() - bubble.width()) / 2, screen.y() + (room - tail) / 2, bubble.width(),
        bubble.height());

    fillRounded(p, box, pad * 1.2, kInk, plan.smooth);
    if (!plan.smooth) {
        // Corners show the screen's white again.
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            p.fillRect(QRect(corner, QSize(1, 1)), kPaper);
    }
    if (tail > 0) {
        // The tail leaves the lower edge a quarter in and points down-left.
        const qreal x = box.x() + box.width() / 4.0;
        const qreal y = box.y() + box.height();
        QPainterPath path;
        path.moveTo(x, y - 1);
        path.lineTo(x + tail * 1.5, y - 1);
        path.lineTo(x - tail * 0.6, y + tail);
        path.closeSubpath();
        p.fillPath(path, kInk);
    }
    drawText(p, plan, box.topLeft() + QPoint(pad, pad));
}

void drawIcon(QPainter& p, const Plan& plan)
{
    const int s = plan.size;
    const QRect body(plan.side, plan.antennas, s - 2 * plan.side, s - plan.antennas - plan.feet);
    const int band = plan.bands[0];

    // Antennas: a V from the top of the body to the top row.
    const int mid = s / 2;
    const int foot = std::max(1, s / 10);
    const int reach = s * 7 / 32;
    if (plan.smooth) {
        p.setPen(QPen(kInk, band, Qt::SolidLine, Qt::RoundCap));
        const qreal tipY = band;
        p.drawLine(QPointF(mid - foot, body.top() + band), QPointF(mid - reach, tipY));
        p.drawLine(QPointF(mid + foot, body.top() + band), QPointF(mid + reach, tipY));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(mid - reach, tipY), band, band);
        p.drawEllipse(QPointF(mid + reach, tipY), band, band);
    } else {
        // One-pixel staircases, mirror images of each other.
        p.setPen(QPen(kInk, 1));
        const int rows = plan.antennas;
        p.drawLine(QPoint(mid - reach, 0), QPoint(mid - foot - 1, rows - 1));
        p.drawLine(QPoint(s - 1 - (mid - reach), 0), QPoint(s - 1 - (mid - foot - 1), rows - 1));
    }

    // Feet: two short blocks under the body.
    const int footWidth = std::max(2, s * 5 / 32);
    const int footInset = s * 7 / 32;
    for (const int x : {footInset, s - footInset - footWidth})
        p.fillRect(QRect(x, body.bottom() + 1, footWidth, plan.feet), kInk);

    // The frame: its bands inward from the body's edge, then the screen.
    qreal radius = plan.smooth ? s / 10.0 : 0;
    QRect r = body;
    const QColor colors[] = {kInk, kPaper, kInk};
    for (int i = 0; i < 3; ++i) {
        if (plan.bands[i] == 0)
            continue;
        fillRounded(p, r, radius, colors[i], plan.smooth);
        r = r.adjusted(plan.bands[i], plan.bands[i], -plan.bands[i], -plan.bands[i]);
        radius = std::max(0.0, radius - plan.bands[i]);
    }
    fillRounded(p, r, radius, kPaper, plan.smooth);
    if (!plan.smooth) {
        // Corners of the outer band cut: the set reads as rounded.
        cutCorners(p, body);
    }
    drawBubble(p, plan, r);
}

} // namespace

QImage makeAppIcon(int size)
{
    const auto plan = std::find_if(
        std::begin(kPlans), std::end(kPlans), [size](const Plan& p) { return p.size == size; });
    if (plan == std::end(kPlans))
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, plan->smooth);
    drawIcon(p, *plan);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace lumaflux
