#pragma once
// Gives each comment a lane the first time it is drawn. Keeps, per lane, a copy
// of what it needs of the comment placed there last.
#include "frame_geometry.h"

#include <QRectF>

#include <unordered_map>

namespace lumaflux {

struct ScrollLaneEntry {
    double vposMs = 0;
    double durationMs = 0;
    double width = 0;
    double finishTimeMs = 0;
};

struct FixedRowEntry {
    double vposMs = 0;
    double finishTimeMs = 0;
};

class LaneAllocator {
public:
    // A scrolling comment: the first lane that is free or whose last comment
    // has cleared the right edge (plus the safe margin) when this one begins;
    // else the lane whose last comment began earliest.
    int allocateNaka(
        double vposMs, double durationMs, double textWidth, const QRectF& vBox, const FrameGeometry& geometry);
    // A top ("ue") or bottom ("shita") comment: the first of the three rows
    // that is free when it begins, else row 0.
    int allocateUe(double vposMs, double durationMs) { return allocateFixed(m_ue, vposMs, durationMs); }
    int allocateShita(double vposMs, double durationMs) { return allocateFixed(m_shita, vposMs, durationMs); }

    // Forgets every lane; comments keep the lanes they already have.
    void resetLaneState();

    const std::unordered_map<int, ScrollLaneEntry>& laneLastCommentMap() const { return m_lanes; }
    const std::unordered_map<int, FixedRowEntry>& ueLastCommentMap() const { return m_ue; }
    const std::unordered_map<int, FixedRowEntry>& shitaLastCommentMap() const { return m_shita; }

private:
    static int allocateFixed(std::unordered_map<int, FixedRowEntry>& rows, double vposMs, double durationMs);

    std::unordered_map<int, ScrollLaneEntry> m_lanes;
    std::unordered_map<int, FixedRowEntry> m_ue;
    std::unordered_map<int, FixedRowEntry> m_shita;
};

} // namespace lumaflux
