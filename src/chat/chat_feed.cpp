#include "chat/chat_feed.h"

#include "chat/slide_in.h"
#include "comments/comment_rules.h"

#include <QColor>

#include <algorithm>

namespace lumaflux {

ChatFeed::ChatFeed(const CommentStore& store, std::function<bool()> idAsName, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_idAsName(std::move(idAsName))
{
    m_clock.start();
}

int ChatFeed::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ChatFeed::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatLine& l = line(rowOfLine(index.row()));
    switch (role) {
    case NameRole: return l.name;
    case LetterRole: return l.letter;
    case AvatarColorRole:
        return QColor::fromHslF(l.color.hue / 360.0, l.color.saturation / 100.0, l.color.lightness / 100.0);
    case PremiumRole: return l.premium;
    case BodyRole: return l.body;
    case TimeRole: return l.time;
    case SlideStartRole: return l.slideStartMs;
    }
    return {};
}

QHash<int, QByteArray> ChatFeed::roleNames() const
{
    return {
        {NameRole, "name"},
        {LetterRole, "letter"},
        {AvatarColorRole, "avatarColor"},
        {PremiumRole, "premium"},
        {BodyRole, "body"},
        {TimeRole, "time"},
        {SlideStartRole, "slideStart"},
    };
}

void ChatFeed::updateRealtimeLog(double currentTimeMs)
{
    // After a store change the walk starts again from the beginning; the
    // logged set keeps comments that already have a line from coming twice.
    if (qint64(m_store.commentsVersion()) != m_logPointerVersion) {
        m_logPointer = 0;
        m_logPointerVersion = qint64(m_store.commentsVersion());
    }
    if (currentTimeMs < m_lastLogCheckTimeMs - kBackJumpMs) {
        m_loggedCommentIds.clear();
        resetChat();
        m_logPointer = 0;
    }
    const std::span<const Comment> comments = m_store.comments();
    m_batch.clear();
    while (m_logPointer < comments.size() && comments[m_logPointer].vposMs <= currentTimeMs) {
        const Comment& comment = comments[m_logPointer];
        if (!comment.hidden && markLogged(comment.id))
            m_batch.push_back(&comment);
        ++m_logPointer;
    }
    if (!m_batch.empty())
        addLogBatch(m_batch);
    m_lastLogCheckTimeMs = currentTimeMs;
}

void ChatFeed::addLogBatch(std::span<const Comment* const> comments)
{
    const size_t n = comments.size();
    const size_t start = n > size_t(LOG_DOM_CAP) ? n - LOG_DOM_CAP : 0;
    const bool idAsName = m_idAsName ? m_idAsName() : true;
    const double now = elapsedMs();

    // The oldest lines that the new ones push past the cap leave first, so
    // the view never holds more than the cap.
    const size_t incoming = n - start;
    const size_t overflow = m_lines.size() + incoming > size_t(LOG_DOM_CAP) ? m_lines.size() + incoming - LOG_DOM_CAP : 0;
    if (overflow > 0) {
        beginRemoveRows({}, rowCount() - int(overflow), rowCount() - 1);
        m_lines.erase(m_lines.begin(), m_lines.begin() + qsizetype(overflow));
        endRemoveRows();
    }

    // Lines that appear in place below lines still sliding would be drawn
    // over by them: those finish their slide now.
    const bool slides = slidesAllowed(now, incoming);
    const size_t sliding = slides ? std::min(incoming, size_t(CHAT_ANIM_LAST_N)) : 0;
    if (sliding < incoming)
        finishSlides(now);

    beginInsertRows({}, 0, int(incoming) - 1);
    for (size_t i = start; i < n; ++i) {
        ChatLine line = createChatItem(*comments[i], idAsName, m_timeOffsetMs);
        if (n - i <= sliding)
            line.slideStartMs = now;
        m_lines.push_back(std::move(line));
    }
    endInsertRows();
    if (sliding > 0) {
        m_lastSlideStartMs = now;
        emit slideStarted();
    }

    if (m_chatStick)
        scrollChatToBottom();
    else
        setJumpVisible(true);
}

bool ChatFeed::slidesAllowed(double now, size_t count)
{
    // The arrivals of the last slide-in's time, and the previous batch even
    // when it came before: after a slow frame a storm arrives in large
    // batches. Over a longer time they count as a rate, so that a post long
    // after a large batch still slides in.
    while (m_recentArrivals.size() > 1 && m_recentArrivals.front().first <= now - kSlideInMs) {
        m_recentArrivalCount -= m_recentArrivals.front().second;
        m_recentArrivals.pop_front();
    }
    const double span = m_recentArrivals.empty() ? kSlideInMs
                                                 : std::max(kSlideInMs, now - m_recentArrivals.front().first);
    const double recent = double(m_recentArrivalCount) * kSlideInMs / span;
    // A single large batch (a jump forward) still slides its newest lines in.
    const bool calm = recent + double(std::min(count, size_t(CHAT_ANIM_LAST_N))) <= kMostArrivalsToSlide;
    m_recentArrivals.emplace_back(now, count);
    m_recentArrivalCount += count;
    return calm;
}

void ChatFeed::finishSlides(double now)
{
    // The lines sliding are always the newest: a batch that puts lines in
    // place ends every slide before it.
    int finished = 0;
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it, ++finished) {
        if (it->slideStartMs < 0 || now - it->slideStartMs >= kSlideInMs)
            break;
        it->slideStartMs = -1;
    }
    if (finished > 0)
        emit dataChanged(index(0), index(finished - 1), {SlideStartRole});
}

double ChatFeed::slideProgress(double slideStartMs, double nowMs) const
{
    return slideStartMs < 0 ? 1 : slideInProgress(nowMs - slideStartMs);
}

void ChatFeed::resetChat()
{
    if (!m_lines.empty()) {
        beginResetModel();
        m_lines.clear();
        endResetModel();
    }
    m_recentArrivals.clear();
    m_recentArrivalCount = 0;
    setChatStick(true);
    setJumpVisible(false);
}

void ChatFeed::restartLog()
{
    m_loggedCommentIds.clear();
    m_lastLogCheckTimeMs = -1;
    resetChat();
}

bool ChatFeed::markLogged(const CommentId& id)
{
    return m_loggedCommentIds.insert(id);
}

void ChatFeed::dropHiddenLines()
{
    if (m_lines.empty())
        return;
    CommentIdSet shown; // the ids with a line, then those of them now hidden
    for (const ChatLine& l : m_lines)
        shown.insert(l.id);
    CommentIdSet hidden;
    for (const Comment& c : m_store.comments())
        if (c.hidden && shown.contains(c.id))
            hidden.insert(c.id);
    if (hidden.size() == 0)
        return;
    beginResetModel();
    std::erase_if(m_lines, [&hidden](const ChatLine& l) { return hidden.contains(l.id); });
    endResetModel();
    if (m_chatStick)
        scrollChatToBottom();
}

void ChatFeed::refreshChatNames()
{
    if (m_lines.empty())
        return;
    const bool idAsName = m_idAsName ? m_idAsName() : true;
    for (ChatLine& l : m_lines)
        renameChatLine(l, idAsName);
    emit dataChanged(index(0), index(rowCount() - 1), {NameRole, LetterRole});
}

void ChatFeed::setTimeOffsetMs(double offsetMs)
{
    if (offsetMs == m_timeOffsetMs)
        return;
    m_timeOffsetMs = offsetMs;
    if (m_lines.empty())
        return;
    for (ChatLine& l : m_lines)
        l.time = formatTime(l.vposMs + offsetMs);
    emit dataChanged(index(0), index(rowCount() - 1), {TimeRole});
}

void ChatFeed::scrollChatToBottom()
{
    emit scrollToBottomRequested();
    setChatStick(true);
    setJumpVisible(false);
}

void ChatFeed::listScrolled(double distanceFromBottom)
{
    setChatStick(distanceFromBottom < kStickDistancePx);
    if (m_chatStick)
        setJumpVisible(false);
}

void ChatFeed::setChatStick(bool stick)
{
    if (m_chatStick == stick)
        return;
    m_chatStick = stick;
    emit chatStickChanged();
}

void ChatFeed::setJumpVisible(bool visible)
{
    if (m_jumpVisible == visible)
        return;
    m_jumpVisible = visible;
    emit jumpVisibleChanged();
}

} // namespace lumaflux
