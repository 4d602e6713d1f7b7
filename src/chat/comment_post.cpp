/*
 * Turns typed text and a PostContext into a new comment. The clock and the store size come in
 * through the context, so equal input gives an equal comment. buildPostedComment neither trims nor
 * rejects empty text; trimPostText has to run before it.
 */
#include "chat/comment_post.h"

#include <QDateTime>

#include <cmath>

namespace lumaflux {

static bool isPostWhiteSpace(char16_t c)
{
    switch (c) {
    case u'\t':
    case 0x0B:
    case 0x0C:
    case 0xFEFF:
    case u'\n':
    case u'\r':
    case 0x2028:
    case 0x2029: return true;
    default:
        // The space separators: U+0020, U+00A0, U+1680, U+2000 to U+200A,
        // U+202F, U+205F and U+3000.
        return QChar::category(c) == QChar::Separator_Space;
    }
}

QString trimPostText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isPostWhiteSpace(text[begin].unicode()))
        ++begin;
    // Stopping at begin makes text of nothing but white space come out empty.
    while (end > begin && isPostWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

QStringList splitCommandField(const QString& field)
{
    if (field.isEmpty())
        return {QStringLiteral("184")};
    return field.split(u' ', Qt::KeepEmptyParts);
}

QString isoUtcMilliseconds(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

NewComment buildPostedComment(const QString& trimmedText, const PostContext& context)
{
    NewComment post;
    post.id = QString::number(context.wallClockMs);
    post.no = double(context.storeSize) + 1;
    // Rounds down to whole milliseconds: 1.2345 s gives 1234. A negative time, possible when the
    // offset exceeds the media time, stays negative.
    const double ms = std::floor(context.commentTimeSeconds * 1000);
    // A NaN or infinite media time is posted at 0.
    post.vposMs = std::isfinite(ms) ? ms : 0;
    post.body = trimmedText;
    post.commands = splitCommandField(context.commandField);
    // The id is stored as typed; createChatItem normalizes it when the chat line is built.
    post.userId = context.userIdField.isEmpty() ? QStringLiteral("my_user") : context.userIdField;
    post.isPremium = context.premium;
    post.postedAt = isoUtcMilliseconds(context.wallClockMs);
    return post;
}

} // namespace lumaflux
