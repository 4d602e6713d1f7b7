#pragma once
// The window's frame timing, for checking that the player keeps drawing at the
// display's rate: the intervals between frames shown, after a first second of
// settling.
#include <QElapsedTimer>
#include <QString>

#include <vector>

class QQuickWindow;

namespace lumaflux {

class FrameStats {
public:
    void watch(QQuickWindow* window);
    // Frames shown, their median and 95th-percentile interval, and how many
    // overlay frames the renderer composed meanwhile.
    QString report(quint64 overlayFramesDrawn) const;

private:
    QElapsedTimer m_clock;
    std::vector<double> m_swapMs;
};

} // namespace lumaflux
