#pragma once
// The renderer's frame clock: the frame time is the media position smoothed
// against the monotonic clock while playing, the media position itself
// otherwise, and an extension clock that runs on in real time after the media
// has ended while comments are due. (The media engine's own clock, which
// decoding and sound follow, is its MediaClock.)
#include "comments/comment.h"
#include "render/playback_media.h"

#include <optional>
#include <span>

namespace lumaflux {

inline constexpr double SMOOTH_SNAP_MS = 250;
inline constexpr double SMOOTH_TIME_CONSTANT_MS = 400;
inline constexpr double EXTENSION_ENTRY_MARGIN_MS = 50;

class FrameClock {
public:
    // Advances the smoothed time; called once per drawn frame.
    double getSmoothVideoTimeMs(const PlaybackMedia& media, double nowPerf);

    double extensionClock(double nowPerf) const { return m_extensionStartVpos + (nowPerf - m_extensionStartReal); }

    // The "ended" rule: true when the extension phase began; false when the
    // last comment finishes within the margin (a running recording then stops).
    bool enterExtensionIfDue(double maxFinishMs, double durationSeconds, double nowPerf);
    void endExtension() { m_inExtension = false; }
    // Another media: no extension phase, and the smoothing starts afresh.
    void reset()
    {
        m_smoothMs = 0;
        m_smoothLastPerf.reset();
        m_inExtension = false;
    }

    bool inExtension() const { return m_inExtension; }
    double extensionStartReal() const { return m_extensionStartReal; }
    double extensionStartVpos() const { return m_extensionStartVpos; }
    double smoothMs() const { return m_smoothMs; }
    // When the smoothed time last advanced; empty while it follows the media directly.
    std::optional<double> smoothLastPerf() const { return m_smoothLastPerf; }

private:
    double m_smoothMs = 0;
    std::optional<double> m_smoothLastPerf;
    bool m_inExtension = false;
    double m_extensionStartReal = 0;
    double m_extensionStartVpos = 0;
};

// Playback time at which the last comment of the store ends its display; 0 when empty.
double getMaxFinishTimeMs(std::span<const Comment> comments, double speedFactor);

} // namespace lumaflux
