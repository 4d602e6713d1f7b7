#pragma once
// Comments that begin together on one lane are drawn on top of each other: a
// storm at one instant piles thousands of them on the lane that every full
// lane hands on. Such a pile shows only its newest PILE_DEPTH comments, the
// ones drawn last; the comments under them are left out: neither measured nor
// drawn, so a pile costs no more than PILE_DEPTH comments each frame.
#include "comments/comment.h"
#include "render/frame_throttle.h"

#include <span>
#include <vector>

namespace lumaflux {

// How many comments of one pile are drawn.
inline constexpr int PILE_DEPTH = 32;
// Comments that begin within one frame of each other enter together.
inline constexpr double PILE_SPAN_MS = FRAME_INTERVAL;

// Whether a comment at vposMs may lie in a pile deeper than PILE_DEPTH: more
// comments of the time-ordered store begin near it than a pile shows. One per
// frame: it remembers its last answer.
class PileFinder {
public:
    bool mayBeBuried(std::span<const Comment> comments, double vposMs);

private:
    double m_vposMs = 0;
    bool m_known = false;
    bool m_answer = false;
};

// Walks the visible comments newest first and tells which ones show.
class PileCounter {
public:
    // Before each walk.
    void begin();
    // A comment with its lane (counted in its family, a CommentPosition; -1:
    // not known), given in reverse store order.
    bool shows(double vposMs, int family, int lane);

private:
    static constexpr int kCountedLanes = 512; // higher lanes are never held back
    double m_pileStart = 0;                   // time of the newest comment of the current pile
    bool m_inPile = false;
    std::vector<int> m_depth; // per family and lane, in the current pile
    std::vector<int> m_touched;
};

} // namespace lumaflux
