#pragma once
// The pure rules every part of the player uses to reason about comments.
#include "comments/command_words.h"
#include "comments/comment.h"

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace lumaflux {

// Display duration in seconds at speed 1.0 for a body of n UTF-16 code units.
double getDuration(QStringView text);

// The colour of comments that name none, unless the viewer chooses another.
inline constexpr QStringView kStandardCommentColor = u"#ffffff";

struct CommandStyle {
    QString color; // #rrggbb
    CommentPosition position = CommentPosition::Naka;
    bool big = false;
    bool small = false;
};

// Applies the command words in order; unknown words change nothing.
CommandStyle parseCommands(std::span<const CommentValue> cmds, const QString& defaultColor);

// The index of the first record whose vposMs is not below value.
size_t lowerBoundVpos(std::span<const Comment> comments, double value);

// "MM:SS" with minutes neither capped nor carried into hours. Zero and NaN give
// "00:00"; a negative time gives "-" and the text of its magnitude ("00:00"
// when that is under a second); an infinite time gives "--:--".
QString formatTime(double vposMs);

} // namespace lumaflux
