/*
 * Builds a chat line from a comment. The normalized id is stored first because colour, name and
 * letter are all derived from line.uid, which also lets renameChatLine redo the last two later
 * without the comment.
 */
#include "chat/chat_line.h"

#include "comments/comment_rules.h"

namespace lumaflux {

ChatLine createChatItem(const Comment& comment, bool idAsName, double offsetMs)
{
    ChatLine line;
    line.id = comment.id;
    line.uid = normalizeChatUserId(comment.userId);
    line.color = avatarColor(line.uid);
    renameChatLine(line, idAsName);
    line.premium = comment.isPremium;
    line.body = comment.body.toString();
    line.vposMs = comment.vposMs;
    line.time = formatTime(comment.vposMs + offsetMs);
    return line;
}

void renameChatLine(ChatLine& line, bool idAsName)
{
    line.name = formatChatName(line.uid, idAsName);
    // Taken from the uncut name, so a usable letter beyond the cut still counts.
    line.letter = avatarLetter(chatDisplayName(line.uid, idAsName));
}

} // namespace lumaflux
