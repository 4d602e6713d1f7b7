#include "speech_trigger.h"

namespace lumaflux {

void SpeechTrigger::check(const Comment& comment, double elapsed)
{
    if (!(elapsed >= 0 && elapsed < 150))
        return;
    if (m_spokenCommentIds.insert(comment.id))
        m_speak(comment.body);
}

} // namespace lumaflux
