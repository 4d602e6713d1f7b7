#pragma once
// The recorder's tap on the player's sound.

namespace lumaflux {

// Receives the PCM that the player sends to its output: 48 kHz, stereo, 32-bit float,
// interleaved (left, right, left, ...), with the media time of its first sample and the
// media time being heard at that moment (the media clock), so a listener can tell how
// far ahead of the ear the block is: it is heard (mediaTime - heardTime) seconds later.
//
// Calls come from the player's audio thread (never the interface thread), one at a time
// and in output order, at the moment the block is handed to the audio device (or, with
// no device, to the silent output that paces the sound by the monotonic clock). Within
// one stretch of playback, blocks follow each other without gaps; after a seek, a new
// source or a stop, soundDiscontinuity() is called before the next block. Keep the work
// in the calls short (copy and return): the audio thread waits for them.
//
// While no tap is registered the player does no work for it.
class SoundTap {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    virtual ~SoundTap() = default;
    virtual void soundOutput(const float* interleaved, int frameCount, double mediaTime, double heardTime) = 0;
    virtual void soundDiscontinuity() { }
};

} // namespace lumaflux
