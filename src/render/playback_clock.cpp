/*
 * Turns the media position into a steady frame time, decides whether playback runs on past the
 * video's end, and finds when the last comment finishes.
 */
#include "playback_clock.h"

#include "comment_rules.h"

#include <algorithm>
#include <cmath>

namespace lumaflux {

double PlaybackClock::getSmoothVideoTimeMs(const PlaybackMedia& media, double nowPerf)
{
    const double vt = media.currentTime() * 1000;
    if (media.paused() || media.seeking() || media.ended() || media.readiness() < MediaReadiness::FutureData) {
        smoothMs = vt;
        // Without the reset, the first frame after a pause or seek would count the whole wait as
        // playing time.
        smoothLastPerf.reset();
        return vt;
    }
    if (!smoothLastPerf) {
        smoothMs = vt;
        smoothLastPerf = nowPerf;
        return vt;
    }
    const double dt = nowPerf - *smoothLastPerf;
    smoothLastPerf = nowPerf;
    double rate = media.playbackRate();
    if (rate == 0)
        rate = 1;
    smoothMs += dt * rate;
    const double err = vt - smoothMs;
    // A large gap is jumped at once; a smaller one decays: at 16 ms a frame, an error of 10 ms
    // shrinks by about 0.4 ms.
    if (std::abs(err) > SMOOTH_SNAP_MS)
        smoothMs = vt;
    else
        smoothMs += err * (1 - std::exp(-dt / SMOOTH_TIME_CONSTANT_MS));
    return smoothMs;
}

bool PlaybackClock::enterExtensionIfDue(double maxFinishMs, double durationSeconds, double nowPerf)
{
    // An infinite duration keeps the comparison below false, so no extension begins.
    const double videoDurMs = std::isnan(durationSeconds) ? 0 : durationSeconds * 1000;
    if (maxFinishMs > videoDurMs + EXTENSION_ENTRY_MARGIN_MS) {
        inExtension = true;
        extensionStartReal = nowPerf;
        extensionStartVpos = videoDurMs;
        return true;
    }
    return false;
}

double getMaxFinishTimeMs(std::span<const Comment> comments, double speedFactor)
{
    double latest = 0;
    for (const Comment& c : comments)
        latest = std::max(latest, c.vposMs + (getDuration(c.body) / speedFactor) * 1000);
    return latest;
}

} // namespace lumaflux
