/*
 * Stateless rules for showing comments: how long a body stays up, what its command words make of
 * it, where a time falls in the sorted records, and how a time is written. Results depend on the
 * arguments alone.
 */
#include "comments/comment_rules.h"

#include "comments/json_number.h"

#include <cmath>

namespace lumaflux {

double getDuration(QStringView text)
{
    // The pieces meet at their edges (5 gives 6.0, 10 gives 4.0, 20 gives 3.0, 30 gives 2.0); a
    // length of 8 gives 6 - (3/5) * 2 = 4.8.
    const double n = double(text.size());
    if (n <= 5)
        return 6.0;
    if (n <= 10)
        return 6.0 - ((n - 5) / 5) * 2.0;
    if (n <= 20)
        return 4.0 - ((n - 10) / 10) * 1.0;
    if (n <= 30)
        return 3.0 - ((n - 20) / 10) * 1.0;
    return 2.0;
}

CommandStyle parseCommands(std::span<const CommentValue> cmds, const QString& defaultColor)
{
    CommandStyle style;
    style.color = defaultColor.isEmpty() ? kStandardCommentColor.toString() : defaultColor;
    for (const CommentValue& command : cmds) {
        if (!command.isText())
            continue;
        const std::optional<CommandWord> entry = findCommandWord(command.textView());
        if (!entry)
            continue;
        // The last colour and the last position win, but sizes accumulate, so big and small can
        // both end up set.
        switch (entry->category) {
        case CommandCategory::Color: style.color = entry->color.toString(); break;
        case CommandCategory::Position: style.position = entry->position; break;
        case CommandCategory::Size:
            style.big = style.big || entry->big;
            style.small = style.small || entry->small;
            break;
        }
    }
    return style;
}

size_t lowerBoundVpos(std::span<const Comment> comments, double value)
{
    // Needs ascending times. For 0, 1000, 1000, 2000 and value 1000 the result is 1; when every
    // time is below value it is the record count.
    size_t lo = 0;
    size_t hi = comments.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (comments[mid].vposMs < value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

static QString twoDigits(double value)
{
    QString text = QString::fromStdString(jsNumberText(value));
    return text.size() < 2 ? QString(2 - text.size(), u'0') + text : text;
}

QString formatTime(double vposMs)
{
    if (vposMs == 0 || std::isnan(vposMs))
        return QStringLiteral("00:00");
    if (std::isinf(vposMs))
        return QStringLiteral("--:--");
    if (vposMs < 0) {
        const QString magnitude = formatTime(-vposMs);
        return magnitude == u"00:00" ? magnitude : u'-' + magnitude;
    }
    // Whole seconds, rounded down: 65999 ms gives s = 65, m = 1, r = 5, so "01:05".
    const double s = std::floor(vposMs / 1000);
    const double m = std::floor(s / 60);
    const double r = s - 60 * m;
    return twoDigits(m) + u':' + twoDigits(r);
}

} // namespace lumaflux
