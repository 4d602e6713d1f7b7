#pragma once
// One timed viewer comment.
#include "comments/comment_value.h"

#include <QStringView>

#include <cstdint>
#include <span>

namespace lumaflux {

// A comment's key: a text, or a number when a comment file gave it as one.
using CommentId = CommentValue;

// The renderer's measured-width cache key: a font size and a font family,
// the family given by its number in the renderer's family registry.
struct WidthCacheKey {
    int32_t fontSize = -1;
    int32_t familyId = -1;
    friend bool operator==(WidthCacheKey, WidthCacheKey) = default;
};

struct Comment {
    CommentId id;
    CommentValue no;   // carried as it came; posts get the store size + 1
    double vposMs = 0; // the sort key, may be fractional or negative
    QStringView body;  // may hold line breaks, may be empty
    std::span<const CommentValue> commands;
    QStringView userId;
    bool isPremium = false;
    bool hidden = false;       // by the viewer's filters: not drawn, logged or read out
    int8_t _laneFamily = -1;   // the renderer's: the CommentPosition whose lanes assignedLane counts in
    int32_t assignedLane = -1; // -1: no lane yet; set once by the lane allocator
    bool _capped = false;      // the renderer's: left off the picture, the viewer's cap being reached
    CommentValue postedAt;
    WidthCacheKey _wCacheKey; // absent (fontSize -1) on a new record
    double _wCacheVal = 0;

    bool hasLane() const { return assignedLane >= 0; }
};

} // namespace lumaflux
