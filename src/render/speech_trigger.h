#pragma once
// Hands each comment to speech once, when playback is within its first 150 ms.
#include "comments/comment.h"
#include "comments/comment_id_set.h"
#include "comments/hook.h"

#include <QStringView>

#include <span>

namespace lumaflux {

class SpeechTrigger {
public:
    using SpeakHook = Hook<void(QStringView body)>;

    explicit SpeechTrigger(SpeakHook speak = {}) : m_speak(std::move(speak)) { }

    // Hands over, in store order, each comment whose first 150 ms hold the
    // frame time t and whose id is not taken yet. The id is remembered whether
    // or not speech is on, so a comment passed while it was off is not read later.
    void handOverAt(std::span<const Comment> comments, double t);

    bool wasSpoken(const CommentId& id) const { return m_spokenCommentIds.contains(id); }
    void markSpoken(const CommentId& id) { m_spokenCommentIds.insert(id); }
    // Only an import forgets the spoken ids.
    void resetSpokenIds()
    {
        m_spokenCommentIds.clear();
        m_lastFrame = {};
    }

private:
    // The comments the last call found within their first 150 ms, all of whose
    // ids are taken since: the next frames of a storm need not look them up.
    struct HandedOver {
        const Comment* data = nullptr;
        size_t size = 0;
        size_t from = 0, to = 0;
    };

    CommentIdSet m_spokenCommentIds; // the number 5 and the text "5" are different ids
    HandedOver m_lastFrame;
    SpeakHook m_speak;
};

} // namespace lumaflux
