/*
 * Stamps the player's sound with a sample position on the take's clock for the encoder, which
 * starts its sound afresh after a jump.
 */
#include "recording/media_sound_capture.h"

#include "recording/take_encoder.h"

#include <cmath>

namespace lumaflux::recording {

void MediaSoundCapture::soundOutput(const float* interleaved, int frameCount, double mediaTime, double heardTime)
{
    // The block reaches the ear (mediaTime - heardTime) from now.
    double ahead = mediaTime - heardTime;
    // A lead that is not finite or exceeds five seconds is ignored: the block counts as heard now.
    if (!std::isfinite(ahead) || std::abs(ahead) > 5)
        ahead = 0;
    const double heardAt = m_clock.seconds() + ahead;
    const qint64 position = std::llround(heardAt * SoundTimeline::kSampleRate);
    m_encoder.addSound(SoundTimeline::MediaSound, interleaved, frameCount, position);
}

void MediaSoundCapture::soundDiscontinuity()
{
    m_encoder.restartSound(SoundTimeline::MediaSound);
}

} // namespace lumaflux::recording
