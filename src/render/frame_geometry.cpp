/*
 * Turns a draw box into the whole-pixel sizes used to lay out comments, and centres a picture in a
 * stage. The two functions share only the rounding helper and keep no state.
 */
#include "render/frame_geometry.h"

#include <algorithm>

namespace lumaflux {

FrameGeometry computeFrameGeometry(const QRectF& vBox, int strokeWInput, DisplayArea area)
{
    FrameGeometry g;
    g.scaleRatio = vBox.width() / REFERENCE_WIDTH;
    const double s = g.scaleRatio;
    g.effectiveFontSize = int(std::max(12.0, near(BASE_FONT_SIZE * s)));
    // The floor of 16 also keeps the division for totalLanes below away from zero.
    g.laneHeight = int(std::max(16.0, near(BASE_LANE_HEIGHT * s)));
    g.strokeW = int(std::max(1.0, near(strokeWInput * s)));
    // Only whole lanes count: a box 850 x 478 gives (478 - 60) / 42 = 9.95, so 9; a very low box
    // still gets one.
    g.totalLanes = int(std::max(1.0, std::floor((vBox.height() - near(60 * s)) / g.laneHeight)));
    g.scrollLanes = lanesInArea(g.totalLanes, area);
    g.topPadding = int(near(38 * s));
    g.bottomPadding = int(near(30 * s));
    g.fixedRowGap = int(near(6 * s));
    g.safeMargin = 30 * s;
    return g;
}

std::optional<QRect> fitPictureIntoStage(QSize stage, QSize picture)
{
    const int stageW = stage.width();
    const int stageH = stage.height();
    if (stageW <= 0 || stageH <= 0)
        return std::nullopt;
    const int vw = picture.width();
    const int vh = picture.height();
    if (vw <= 0 || vh <= 0)
        return std::nullopt;
    const double videoAspect = double(vw) / vh;
    const double stageAspect = double(stageW) / stageH;
    double w, h;
    // A 1920 x 1080 picture in a 1000 x 1000 stage takes the full width: 1000 x 562.5, rounded to
    // 563, with top 219.
    if (videoAspect > stageAspect) {
        w = stageW;
        h = stageW / videoAspect;
    } else {
        h = stageH;
        w = stageH * videoAspect;
    }
    const int fw = int(std::max(1.0, near(w)));
    const int fh = int(std::max(1.0, near(h)));
    const int left = int(near((stageW - fw) / 2.0));
    const int top = int(near((stageH - fh) / 2.0));
    return QRect(left, top, fw, fh);
}

} // namespace lumaflux
