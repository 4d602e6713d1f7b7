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
    QString body; // as posted: plain text with its spaces and line breaks
    QString time; // "MM:SS" of the comment's time
    // When the line started sliding in (the feed's elapsed milliseconds), or
    // -1 for a line that appears in place.
    double slideStartMs = -1;
};

ChatLine createChatItem(const Comment& comment, bool idAsName);

// A line's name and letter for the name mode; colour, badge, body and time stay.
void renameChatLine(ChatLine& line, bool idAsName);

} // namespace lumaflux
