#pragma once
// Gives each comment a lane the first time it is drawn. Keeps, per lane, a copy
// of what it needs of the comment placed there last.
#include "render/frame_geometry.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>

namespace lumaflux {

// A scrolling comment given its lane before it is measured (one of a pile that
// may never be drawn): the text and font to measure if a later comment's
// clearance test needs its width.
struct UnmeasuredText {
    QFont font;
    QString text;
};

struct ScrollLaneEntry {
    double vposMs = 0;
    double durationMs = 0;
    double width = 0; // once measured
    double finishTimeMs = 0;
    std::optional<UnmeasuredText> unmeasured; // until measured
};

struct FixedRowEntry {
    double vposMs = 0;
    double finishTimeMs = 0;
};

class LaneAllocator {
public:
    using Measure = std::function<double(const QFont&, const QString&)>;

    LaneAllocator();
    // How the widths of comments placed unmeasured are measured when needed.
    void setMeasure(Measure measure) { m_measure = std::move(measure); }

    // A scrolling comment: the first lane of the display area that is free or whose last comment
    // has cleared the right edge (plus the safe margin) when this one begins;
    // else the lane whose last comment began earliest.
    int allocateNaka(
        double vposMs, double durationMs, double textWidth, const QRectF& vBox, const FrameGeometry& geometry);
    // The same for a comment not measured yet; its width is measured only if a
    // later comment's clearance test cannot be answered without it.
    int allocateNaka(
        double vposMs, double durationMs, UnmeasuredText text, const QRectF& vBox, const FrameGeometry& geometry);
    // The width measured for drawing a comment placed unmeasured, kept if its
    // lane still holds it (the same time and the same text in the same font).
    void learnWidth(int lane, double vposMs, const QFont& font, const QString& text, double width);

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
    int chooseNakaLane(double vposMs, const QRectF& vBox, const FrameGeometry& geometry);
    bool hasCleared(ScrollLaneEntry& e, double vposMs, const QRectF& vBox, const FrameGeometry& geometry);
    static int allocateFixed(std::unordered_map<int, FixedRowEntry>& rows, double vposMs, double durationMs);

    Measure m_measure;
    std::unordered_map<int, ScrollLaneEntry> m_lanes;
    std::unordered_map<int, FixedRowEntry> m_ue;
    std::unordered_map<int, FixedRowEntry> m_shita;
};

} // namespace lumaflux
