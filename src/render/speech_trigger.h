#pragma once
// Hands each comment to speech once, when playback is within its first 150 ms.
#include "comment.h"
#include "comment_id_set.h"
#include "hook.h"

#include <QStringView>

namespace lumaflux {

class SpeechTrigger {
public:
    using SpeakHook = Hook<void(QStringView body)>;

    explicit SpeechTrigger(SpeakHook speak = {}) : m_speak(std::move(speak)) { }

    // The id is remembered whether or not speech is on, so a comment passed
    // while it was off is not read later.
    void check(const Comment& comment, double elapsed);

    bool wasSpoken(const CommentId& id) const { return m_spokenCommentIds.contains(id); }
    void markSpoken(const CommentId& id) { m_spokenCommentIds.insert(id); }
    // Only an import forgets the spoken ids.
    void resetSpokenIds() { m_spokenCommentIds.clear(); }

private:
    CommentIdSet m_spokenCommentIds; // the number 5 and the text "5" are different ids
    SpeakHook m_speak;
};

} // namespace lumaflux
