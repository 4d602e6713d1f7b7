#include "render/comment_piles.h"

#include "comments/comment_rules.h"

namespace lumaflux {

bool PileFinder::mayBeBuried(std::span<const Comment> comments, double vposMs)
{
    if (m_known && vposMs == m_vposMs)
        return m_answer;
    // A pile's comments begin within PILE_SPAN_MS of its newest one, so within
    // that of each other; twice that leaves room at the ends.
    const size_t from = lowerBoundVpos(comments, vposMs - 2 * PILE_SPAN_MS);
    const size_t to = lowerBoundVpos(comments, vposMs + 2 * PILE_SPAN_MS);
    m_vposMs = vposMs;
    m_known = true;
    m_answer = to - from > size_t(PILE_DEPTH);
    return m_answer;
}

void PileCounter::begin()
{
    for (const int slot : m_touched)
        m_depth[size_t(slot)] = 0;
    m_touched.clear();
    m_inPile = false;
}

bool PileCounter::shows(double vposMs, int family, int lane)
{
    if (family < 0 || family > 2 || lane < 0 || lane >= kCountedLanes)
        return true;
    if (!m_inPile || m_pileStart - vposMs > PILE_SPAN_MS) {
        begin();
        m_pileStart = vposMs;
        m_inPile = true;
    }
    if (m_depth.empty())
        m_depth.assign(size_t(3 * kCountedLanes), 0);
    const int slot = family * kCountedLanes + lane;
    if (m_depth[size_t(slot)]++ == 0)
        m_touched.push_back(slot);
    return m_depth[size_t(slot)] <= PILE_DEPTH;
}

} // namespace lumaflux
