#pragma once
// The read-out's engine on Linux: speech-dispatcher through its own client library.
// Qt's speech-dispatcher engine lists every voice of every output module when it is
// made (espeak-ng alone has some 13,000), which takes four to six seconds before the
// first word; this one connects in about the time speech-dispatcher takes to answer,
// and lets speech-dispatcher pick the voice for the language.
#include "speech/speech_engine.h"

#include <memory>

namespace lumaflux {

// An engine over speech-dispatcher. It connects on a thread of its own (starting
// speech-dispatcher when it is not running); until then it is Starting, Unavailable
// when it cannot connect or has no output module but the dummy one (which only plays
// a recorded notice).
std::unique_ptr<SpeechEngine> createSpeechdSpeechEngine();

} // namespace lumaflux
