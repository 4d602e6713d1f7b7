/*
 * Keeps one sample buffer per source, both starting at the shared output position, and sums them
 * on demand. place() settles where a block belongs and writes it into its source's buffer;
 * takeUntil() mixes the buffers' fronts, cuts them off and moves the output position on. There is
 * no locking here, so calls must not overlap.
 */
#include "recording/sound_timeline.h"

#include <algorithm>
#include <cstdlib>

namespace lumaflux::recording {

void SoundTimeline::place(Source source, const float* interleaved, int frameCount, qint64 position)
{
    Track& track = m_tracks[source];
    if (track.nextPosition >= 0) {
        const bool near = std::llabs(position - track.nextPosition) <= kFollowOnFrames;
        const qint64 strayLimit = source == Microphone ? kMicrophoneStrayFrames : 0;
        // The media's limit of 0 sets it anew at the first stray block; microphone blocks of 4800
        // frames are placed on five times (24000 strayed) and the sixth is set anew.
        if (near || track.strayedFrames < strayLimit) {
            track.strayedFrames = near ? 0 : track.strayedFrames + frameCount;
            position = track.nextPosition;
        } else {
            track.strayedFrames = 0;
        }
    }
    track.nextPosition = position + frameCount;

    // With the output at 1000, a block of 480 at 900 loses its first 100 frames and the other 380
    // land at the buffer's start.
    qint64 skip = std::max<qint64>(0, m_output - position);
    if (skip >= frameCount)
        return;
    const qint64 start = position + skip - m_output; // frames after the output position
    const qint64 count = std::min<qint64>(frameCount - skip, kMaxAheadFrames - start);
    if (count <= 0)
        return;
    const size_t end = size_t(start + count) * kChannels;
    if (track.samples.size() < end)
        track.samples.resize(end, 0.f);
    std::copy_n(interleaved + skip * kChannels, count * kChannels, track.samples.begin() + start * kChannels);
}

void SoundTimeline::restart(Source source)
{
    m_tracks[source].nextPosition = -1;
    m_tracks[source].strayedFrames = 0;
}

void SoundTimeline::takeUntil(qint64 end, std::vector<float>& out)
{
    if (end <= m_output)
        return;
    const size_t values = size_t(end - m_output) * kChannels;
    const size_t first = out.size();
    out.resize(first + values, 0.f);
    for (Track& track : m_tracks) {
        const size_t n = std::min(values, track.samples.size());
        for (size_t i = 0; i < n; ++i)
            out[first + i] += track.samples[i];
        // Index 0 must stand for the new output position, so what was mixed is removed.
        track.samples.erase(track.samples.begin(), track.samples.begin() + n);
    }
    for (size_t i = first; i < out.size(); ++i)
        out[i] = std::clamp(out[i], -1.f, 1.f);
    m_output = end;
}

} // namespace lumaflux::recording
