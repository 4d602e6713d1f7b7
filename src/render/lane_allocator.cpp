#include "lane_allocator.h"

#include <limits>

namespace lumaflux {

int LaneAllocator::allocateNaka(
    double vposMs, double durationMs, double textWidth, const QRectF& vBox, const FrameGeometry& geometry)
{
    const double rightEdge = vBox.x() + vBox.width();
    int chosen = -1;
    int oldestLane = 0;
    double oldestTime = std::numeric_limits<double>::infinity();
    for (int lane = 0; lane < geometry.totalLanes; ++lane) {
        const auto it = m_lanes.find(lane);
        if (it == m_lanes.end() || it->second.finishTimeMs <= vposMs) {
            chosen = lane;
            break;
        }
        const ScrollLaneEntry& e = it->second;
        // Where the previous comment's left end stood when this one begins.
        const double prevX = rightEdge - (vBox.width() + e.width) * ((vposMs - e.vposMs) / e.durationMs);
        if (prevX + e.width + geometry.safeMargin < rightEdge) {
            chosen = lane;
            break;
        }
        if (e.vposMs < oldestTime) {
            oldestTime = e.vposMs;
            oldestLane = lane;
        }
    }
    if (chosen < 0)
        chosen = oldestLane;
    m_lanes[chosen] = ScrollLaneEntry{vposMs, durationMs, textWidth, vposMs + durationMs};
    return chosen;
}

int LaneAllocator::allocateFixed(std::unordered_map<int, FixedRowEntry>& rows, double vposMs, double durationMs)
{
    int chosen = 0;
    for (int row = 0; row < FIXED_ROWS; ++row) {
        const auto it = rows.find(row);
        if (it == rows.end() || it->second.finishTimeMs <= vposMs) {
            chosen = row;
            break;
        }
    }
    rows[chosen] = FixedRowEntry{vposMs, vposMs + durationMs};
    return chosen;
}

void LaneAllocator::resetLaneState()
{
    m_lanes.clear();
    m_ue.clear();
    m_shita.clear();
}

} // namespace lumaflux
