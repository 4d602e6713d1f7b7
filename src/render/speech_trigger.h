#pragma once
// Hands each comment to speech once, when playback is within its first 150 ms.
#include "comment.h"
#include "hook.h"

#include <QSet>
#include <QString>
#include <QStringView>

namespace lumaflux {

class SpeechTrigger {
public:
    using SpeakHook = Hook<void(QStringView body)>;

    explicit SpeechTrigger(SpeakHook speak = {}) : m_speak(std::move(speak)) { }

    // The id is remembered whether or not speech is on, so a comment passed
    // while it was off is not read later.
    void check(const Comment& comment, double elapsed);

    bool wasSpoken(const CommentId& id) const { return m_spokenCommentIds.contains(key(id)); }
    void markSpoken(const CommentId& id) { m_spokenCommentIds.insert(key(id)); }
    // Only an import forgets the spoken ids.
    void resetSpokenIds() { m_spokenCommentIds.clear(); }

private:
    // Ids compare by kind and value: the number 5 and the text "5" are different.
    static QString key(const CommentId& id);

    QSet<QString> m_spokenCommentIds;
    SpeakHook m_speak;
};

} // namespace lumaflux
