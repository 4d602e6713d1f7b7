/*
 * Carries the frame time forward by real elapsed time times the playback rate, and corrects it a
 * little each frame towards the position the media reports. When comments outlast the media, a
 * second clock takes over from the media's duration. Both need nowPerf in milliseconds from one
 * clock.
 */
#include "render/frame_clock.h"

#include "comments/comment_rules.h"

#include <algorithm>
#include <cmath>

namespace lumaflux {

double FrameClock::getSmoothVideoTimeMs(const PlaybackMedia& media, double nowPerf)
{
    const double vt = media.currentTime() * 1000;
    if (media.paused() || media.seeking() || media.ended() || media.readiness() < MediaReadiness::FutureData) {
        m_smoothMs = vt;
        // Dropping the last timestamp keeps a pause or seek out of dt: the next playing frame
        // starts again from vt.
        m_smoothLastPerf.reset();
        return vt;
    }
    if (!m_smoothLastPerf) {
        m_smoothMs = vt;
        m_smoothLastPerf = nowPerf;
        return vt;
    }
    const double dt = nowPerf - *m_smoothLastPerf;
    m_smoothLastPerf = nowPerf;
    double rate = media.playbackRate();
    if (rate == 0)
        rate = 1;
    m_smoothMs += dt * rate;
    const double err = vt - m_smoothMs;
    // Beyond 250 ms it jumps; below that, a 16 ms frame closes about 4% of the gap (1 -
    // exp(-16/400)), so 100 ms off shrinks by about 4 ms.
    if (std::abs(err) > SMOOTH_SNAP_MS)
        m_smoothMs = vt;
    else
        m_smoothMs += err * (1 - std::exp(-dt / SMOOTH_TIME_CONSTANT_MS));
    return m_smoothMs;
}

bool FrameClock::enterExtensionIfDue(double maxFinishMs, double durationSeconds, double nowPerf)
{
    // An unknown duration (NaN) counts as 0, as NaN would make the comparison below always false.
    const double videoDurMs = std::isnan(durationSeconds) ? 0 : durationSeconds * 1000;
    if (maxFinishMs > videoDurMs + EXTENSION_ENTRY_MARGIN_MS) {
        m_inExtension = true;
        m_extensionStartReal = nowPerf;
        m_extensionStartVpos = videoDurMs;
        return true;
    }
    return false;
}

double getMaxFinishTimeMs(std::span<const Comment> comments, double speedFactor)
{
    // The maximum is taken over the whole store because durations vary with the body: an earlier
    // comment may finish last.
    double latest = 0;
    for (const Comment& c : comments)
        latest = std::max(latest, c.vposMs + (getDuration(c.body) / speedFactor) * 1000);
    return latest;
}

} // namespace lumaflux
