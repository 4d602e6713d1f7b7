#include "speech_trigger.h"

#include "text_effects.h"

namespace lumaflux {

QString SpeechTrigger::key(const CommentId& id)
{
    const QChar kind = id.isText() ? u't' : id.isNumber() ? u'n' : u'o';
    return kind + idText(id);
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
