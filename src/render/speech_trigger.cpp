#include "render/speech_trigger.h"

#include "comments/comment_rules.h"

#include <algorithm>

namespace lumaflux {

void SpeechTrigger::handOverAt(std::span<const Comment> comments, double t)
{
    // The comments within their first 150 ms lie in this range of the
    // time-ordered store; the test of each comment's elapsed time decides.
    const size_t from = lowerBoundVpos(comments, t - 151);
    const size_t to = lowerBoundVpos(comments, t + 1);
    const bool sameStore = comments.data() == m_lastFrame.data && comments.size() == m_lastFrame.size;
    HandedOver now{comments.data(), comments.size(), to, to};
    for (size_t i = from; i < to; ++i) {
        const Comment& c = comments[i];
        const double elapsed = t - c.vposMs;
        if (!(elapsed >= 0 && elapsed < 150))
            continue;
        now.from = std::min(now.from, i);
        now.to = i + 1;
        if ((sameStore && i >= m_lastFrame.from && i < m_lastFrame.to) || c.hidden)
            continue;
        if (m_spokenCommentIds.insert(c.id))
            m_speak(c.body);
    }
    m_lastFrame = now;
}

} // namespace lumaflux
