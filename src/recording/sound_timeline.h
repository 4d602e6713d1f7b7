#pragma once
// The sound of a take: blocks from the media's sound and from the microphone,
// each placed at its sample position on the take's clock, mixed into one
// stereo track that is taken out in order.
//
// A source's blocks follow on from each other as long as each arrives near
// where the last one ended (clock jitter is not allowed to open gaps or cut
// overlaps); a block far from that, or the first after restart(), sets the
// source's position anew. The microphone's positions are when its blocks
// arrived: a block delivered late, or several at once after a delay, says
// nothing of a gap in its sound, so the microphone is set anew only once its
// blocks have strayed for kMicrophoneStrayFrames in a row. Where a source has
// nothing, the track holds silence.
#include <QtGlobal>

#include <array>
#include <vector>

namespace lumaflux::recording {

class SoundTimeline {
public:
    enum Source { MediaSound, Microphone, SourceCount };
    static constexpr int kChannels = 2;
    static constexpr int kSampleRate = 48000;
    // How far a block may stray from where the last one ended and still follow on:
    // enough for the jitter of arrival times, small enough that a source whose clock
    // drifts against the take's (a sound card's) is set anew before it is heard out
    // of step with the picture.
    static constexpr qint64 kFollowOnFrames = kSampleRate / 25;
    // How long the microphone's blocks may keep straying (a busy machine delivers
    // them late, then in bursts) before its position is set anew: its clock has
    // moved (a drift, sound lost in the device).
    static constexpr qint64 kMicrophoneStrayFrames = kSampleRate / 2;
    // How far ahead of the output a source may be filled (more is dropped).
    static constexpr qint64 kMaxAheadFrames = kSampleRate * 10;

    // Places frameCount stereo frames at the given position (frames since the take began).
    // Parts before the output position are dropped: that sound has gone out already.
    void place(Source source, const float* interleaved, int frameCount, qint64 position);
    // The source's next block does not follow on from the last (a seek, a new media).
    void restart(Source source);
    // Appends the mixed track from the output position up to end (exclusive) to out.
    void takeUntil(qint64 end, std::vector<float>& out);
    qint64 outputPosition() const { return m_output; }

private:
    struct Track {
        std::vector<float> samples; // interleaved, from the output position on
        qint64 nextPosition = -1;   // where the last block ended; -1: none yet
        qint64 strayedFrames = 0;   // sound of the blocks in a row placed on although they strayed
    };
    std::array<Track, SourceCount> m_tracks;
    qint64 m_output = 0;
};

} // namespace lumaflux::recording
