#include "speech_trigger.h"

namespace lumaflux {

QString SpeechTrigger::key(const CommentId& id)
{
    return commentIdKey(id);
}

void SpeechTrigger::check(const Comment& comment, double elapsed)
{
    if (!(elapsed >= 0 && elapsed < 150))
        return;
    QString k = key(comment.id);
    if (m_spokenCommentIds.contains(k))
        return;
    m_spokenCommentIds.insert(std::move(k));
    m_speak(comment.body);
}

} // namespace lumaflux
