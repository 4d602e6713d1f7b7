#pragma once
// The media's sound, taken from the player's sound tap, placed on the take's
// clock at the moment it is heard, so that it lines up with the pictures that
// the frame loop composes for the same media time.
#include "media/sound_tap.h"
#include "recording/take_clock.h"

#include <atomic>

namespace lumaflux::recording {

class TakeEncoder;

class MediaSoundCapture : public SoundTap {
public:
    MediaSoundCapture(TakeEncoder& encoder, const TakeClock& clock) : m_encoder(encoder), m_clock(clock) { }

    void soundOutput(const float* interleaved, int frameCount, double mediaTime, double heardTime) override;
    void soundDiscontinuity() override;

private:
    TakeEncoder& m_encoder;
    const TakeClock& m_clock;
};

} // namespace lumaflux::recording
