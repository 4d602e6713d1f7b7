#pragma once
// The system's speech synthesiser through Qt's text to speech (on Debian,
// speech-dispatcher, which hands Japanese to espeak-ng).
#include "speech/speech_engine.h"

#include <memory>

namespace lumaflux {

// Qt's pitch and rate run from -1 to 1 with 0 the normal voice; the speechd
// plugin passes them on as speech-dispatcher's -100 to 100. What the voice
// then does is up to the output module; these follow espeak-ng's, so that a
// multiple of the normal voice sounds as that multiple:
//
// Pitch: speech-dispatcher moves espeak-ng's pitch setting linearly from 0
// (at -100) through 50 (at 0) to 100 (at 100), and espeak-ng scales the voice's
// base pitch by 2^((setting - 50) / 50). So the Qt pitch is log2 of the
// multiple: 0.5 -> -1, 1.6 -> 0.68, 2 -> 1.
double qtPitchFor(double multiple);

// Rate: speech-dispatcher sets espeak-ng's words per minute linearly from
// EspeakMinRate (at -100) through EspeakNormalRate (at 0) to EspeakMaxRate
// (at 100): 80, 170 and 449 as Debian ships them. The Qt rate is the share of
// the way from the normal rate to the end in that direction at which
// 170 x multiple lies: 0.8 -> -0.38, 1.2 -> 0.12, 1.6 -> 0.37.
double qtRateFor(double multiple);

// The speech-dispatcher module's words per minute (its configuration).
inline constexpr double kEspeakMinRate = 80;
inline constexpr double kEspeakNormalRate = 170;
inline constexpr double kEspeakMaxRate = 449;

// An engine over the system's synthesiser: speech-dispatcher's own where the
// program is built with it (Linux), else Qt's, or nothing when Qt has no speech
// engine. It connects on a thread of its own: speech-dispatcher takes seconds
// to start and to list its voices, which would stall the frames. Until then it
// is Starting; Unavailable when the connection fails.
std::unique_ptr<SpeechEngine> createSystemSpeechEngine();

} // namespace lumaflux
