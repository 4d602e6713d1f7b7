#include "render/lane_allocator.h"

#include "render/colour_glyphs.h"

#include <limits>

namespace lumaflux {

LaneAllocator::LaneAllocator() : m_measure(measureTextWidth) { }

int LaneAllocator::allocateNaka(
    double vposMs, double durationMs, double textWidth, const QRectF& vBox, const FrameGeometry& geometry)
{
    const int chosen = chooseNakaLane(vposMs, vBox, geometry);
    m_lanes[chosen] = ScrollLaneEntry{vposMs, durationMs, textWidth, vposMs + durationMs, std::nullopt};
    return chosen;
}

int LaneAllocator::allocateNaka(
    double vposMs, double durationMs, UnmeasuredText text, const QRectF& vBox, const FrameGeometry& geometry)
{
    const int chosen = chooseNakaLane(vposMs, vBox, geometry);
    m_lanes[chosen] = ScrollLaneEntry{vposMs, durationMs, 0, vposMs + durationMs, std::move(text)};
    return chosen;
}

void LaneAllocator::learnWidth(int lane, double vposMs, const QFont& font, const QString& text, double width)
{
    const auto it = m_lanes.find(lane);
    if (it == m_lanes.end() || !it->second.unmeasured || it->second.vposMs != vposMs)
        return;
    const UnmeasuredText& held = *it->second.unmeasured;
    if (held.text != text || held.font != font)
        return;
    it->second.width = width;
    it->second.unmeasured.reset();
}

int LaneAllocator::chooseNakaLane(double vposMs, const QRectF& vBox, const FrameGeometry& geometry)
{
    int oldestLane = 0;
    double oldestTime = std::numeric_limits<double>::infinity();
    for (int lane = 0; lane < geometry.scrollLanes; ++lane) {
        const auto it = m_lanes.find(lane);
        if (it == m_lanes.end() || it->second.finishTimeMs <= vposMs)
            return lane;
        ScrollLaneEntry& e = it->second;
        if (hasCleared(e, vposMs, vBox, geometry))
            return lane;
        if (e.vposMs < oldestTime) {
            oldestTime = e.vposMs;
            oldestLane = lane;
        }
    }
    return oldestLane;
}

// Whether the lane's last comment, its right end plus the safe margin, has
// cleared the right edge when a comment beginning at vposMs enters.
bool LaneAllocator::hasCleared(ScrollLaneEntry& e, double vposMs, const QRectF& vBox, const FrameGeometry& geometry)
{
    const double rightEdge = vBox.x() + vBox.width();
    const double travelled = (vposMs - e.vposMs) / e.durationMs;
    if (e.unmeasured) {
        // The lower the width, the sooner a comment clears (its right end
        // gains on the edge at 1 - travelled per pixel of width). When not
        // even a comment of no width would have cleared, by more than any
        // rounding, the width does not matter: it is not measured.
        const double narrowestEnd = rightEdge - vBox.width() * travelled + geometry.safeMargin;
        if (narrowestEnd >= rightEdge + 0.5)
            return false;
        e.width = m_measure(e.unmeasured->font, e.unmeasured->text);
        e.unmeasured.reset();
    }
    // Where the previous comment's left end stood when this one begins.
    const double prevX = rightEdge - (vBox.width() + e.width) * travelled;
    return prevX + e.width + geometry.safeMargin < rightEdge;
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
