#pragma once
// One line of the live chat, with everything its view shows.
#include "chat/chat_identity.h"
#include "comments/comment.h"

#include <QString>

namespace lumaflux {

struct ChatLine {
    CommentId id;   // the comment's; the chat is emptied before the store is replaced
    QString uid;    // the normalized user id the line was built for
    QString name;   // "@" and the display name
    QString letter; // the avatar's letter, from the display name
    AvatarColor color;
    bool premium = false;
    QString body;      // as posted: plain text with its spaces and line breaks
    double vposMs = 0; // the comment's time in its file
    QString time;      // "MM:SS" of when it shows: its time and the viewer's comment offset
    // When the line started sliding in (the feed's elapsed milliseconds), or
    // -1 for a line that appears in place.
    double slideStartMs = -1;
};

// offsetMs: the viewer's comment offset, by which every comment shows later.
ChatLine createChatItem(const Comment& comment, bool idAsName, double offsetMs = 0);

// A line's name and letter for the name mode; colour, badge, body and time stay.
void renameChatLine(ChatLine& line, bool idAsName);

} // namespace lumaflux
