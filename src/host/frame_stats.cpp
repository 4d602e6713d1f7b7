/*
 * Stamps the time of each frame the window swaps, then sums the stamps up as one line of text.
 * watch must come first, since it starts the clock.
 */
#include "host/frame_stats.h"

#include <QQuickWindow>

#include <algorithm>

namespace lumaflux {

void FrameStats::watch(QQuickWindow* window)
{
    m_clock.start();
    // With the window as context the lambda runs in the window's thread, even when a render thread
    // emits the signal.
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
        [this] { m_swapMs.push_back(double(m_clock.nsecsElapsed()) / 1e6); });
}

QString FrameStats::report(quint64 overlayFramesDrawn) const
{
    std::vector<double> intervals;
    for (size_t i = 1; i < m_swapMs.size(); ++i) {
        if (m_swapMs[i - 1] >= 1000) // the first second is start-up
            intervals.push_back(m_swapMs[i] - m_swapMs[i - 1]);
    }
    if (intervals.empty())
        return QStringLiteral("frame stats: too few frames\n");
    std::sort(intervals.begin(), intervals.end());
    // With 200 intervals the median is sorted entry 100, the upper of the two middle ones, and p95
    // is entry 190.
    const double median = intervals[intervals.size() / 2];
    const double p95 = intervals[std::min(intervals.size() - 1, intervals.size() * 95 / 100)];
    const double seconds = (m_swapMs.back() - m_swapMs.front()) / 1000;
    return QStringLiteral("frame stats: %1 frames shown in %2 s (%3 per second), interval median %4 ms, p95 %5 ms; "
                          "%6 overlay frames composed\n")
        .arg(m_swapMs.size())
        .arg(seconds, 0, 'f', 1)
        .arg(double(m_swapMs.size()) / seconds, 0, 'f', 1)
        .arg(median, 0, 'f', 1)
        .arg(p95, 0, 'f', 1)
        .arg(overlayFramesDrawn);
}

} // namespace lumaflux
