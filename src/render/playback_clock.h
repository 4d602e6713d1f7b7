#pragma once
// The frame time: the media position smoothed against the monotonic clock
// while playing, the media position itself otherwise, and an extension clock
// that runs on in real time after the media has ended while comments are due.
#include "comment.h"
#include "playback_media.h"

#include <optional>
#include <span>

namespace lumaflux {

inline constexpr double SMOOTH_SNAP_MS = 250;
inline constexpr double SMOOTH_TIME_CONSTANT_MS = 400;
inline constexpr double EXTENSION_ENTRY_MARGIN_MS = 50;

class PlaybackClock {
public:
    // Advances the smoothed time; called once per drawn frame.
    double getSmoothVideoTimeMs(const PlaybackMedia& media, double nowPerf);

    double extensionClock(double nowPerf) const { return extensionStartVpos + (nowPerf - extensionStartReal); }

    // The "ended" rule: true when the extension phase began; false when the
    // last comment finishes within the margin (a running recording then stops).
    bool enterExtensionIfDue(double maxFinishMs, double durationSeconds, double nowPerf);

    double smoothMs = 0;
    std::optional<double> smoothLastPerf;
    bool inExtension = false;
    double extensionStartReal = 0;
    double extensionStartVpos = 0;
};

// Playback time at which the last comment of the store ends its display; 0 when empty.
double getMaxFinishTimeMs(std::span<const Comment> comments, double speedFactor);

} // namespace lumaflux
