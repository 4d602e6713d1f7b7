#pragma once
// Overlay geometry: fitting the picture into the stage, and the sizes that
// every frame derives from the draw box. All comment geometry is stated for a
// picture 850 units wide and scaled by the actual width.
#include "render/comment_display.h"

#include <QRect>
#include <QRectF>
#include <QSize>

#include <cmath>
#include <optional>

namespace lumaflux {

// The whole number nearest to x, a half going up.
inline double near(double x)
{
    return std::floor(x + 0.5);
}

inline constexpr double REFERENCE_WIDTH = 850;
inline constexpr int BASE_FONT_SIZE = 34;
inline constexpr int BASE_LANE_HEIGHT = 42;
// How far back the visible window reaches: 6 s at the slowest speed 0.5.
inline constexpr double MAX_COMMENT_DURATION_MS = 12000;
inline constexpr int FIXED_ROWS = 3;

struct FrameGeometry {
    double scaleRatio = 1;
    int effectiveFontSize = BASE_FONT_SIZE;
    int laneHeight = BASE_LANE_HEIGHT;
    int strokeW = 1;
    int totalLanes = 1;
    int scrollLanes = 1; // the first lanes, those inside the viewer's display area
    int topPadding = 0;
    int bottomPadding = 0;
    int fixedRowGap = 0; // added to a comment's own font size between fixed rows
    double safeMargin = 0;
};

// area: where scrolling comments may run (the whole picture unless the viewer
// chose a part of it).
FrameGeometry computeFrameGeometry(const QRectF& vBox, int strokeWInput, DisplayArea area = DisplayArea::Whole);

// Where the picture goes inside a stage of the given inner size, aspect kept
// and centred; nothing when the stage or the picture has no size yet.
std::optional<QRect> fitPictureIntoStage(QSize stage, QSize picture);

} // namespace lumaflux
