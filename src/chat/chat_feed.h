#pragma once
// The live chat's list: comments become chat lines as the frame time reaches
// them. Moving forward adds every comment passed over as one batch; a jump
// back of more than 300 ms empties the list and rebuilds it up to the new
// time. The list keeps the newest 500 lines and follows the bottom unless the
// viewer has scrolled away, when a jump button offers the newest line instead.
#include "chat/chat_line.h"
#include "comments/comment_id_set.h"
#include "comments/comment_store.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <span>

namespace lumaflux {

class ChatFeed : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live chat")
    Q_PROPERTY(bool chatStick READ chatStick NOTIFY chatStickChanged)
    Q_PROPERTY(bool jumpVisible READ jumpVisible NOTIFY jumpVisibleChanged)
    // When the newest slide-in started, on the feed's clock; -1 before any.
    Q_PROPERTY(double lastSlideStartMs READ lastSlideStartMs NOTIFY slideStarted)

public:
    // The most lines the list holds, and the most built from one batch.
    static constexpr int LOG_DOM_CAP = 500;
    // How many of a batch's newest lines slide in.
    static constexpr int CHAT_ANIM_LAST_N = 6;
    // Lines slide in only while at most this many arrive in a slide-in's
    // time (about 43 a second), counting the lines that would slide now.
    // Faster, the lines in view would all be fading in at once and the list
    // would look empty, so they appear in place.
    static constexpr int kMostArrivalsToSlide = 2 * CHAT_ANIM_LAST_N;
    // A frame time this far behind the previous one is a jump back.
    static constexpr double kBackJumpMs = 300;
    // Closer than this to the bottom, the list follows new lines.
    static constexpr double kStickDistancePx = 32;

    enum Role {
        NameRole = Qt::UserRole + 1,
        LetterRole,
        AvatarColorRole,
        PremiumRole,
        BodyRole,
        TimeRole,
        SlideStartRole,
    };

    ChatFeed(const CommentStore& store, std::function<bool()> idAsName, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Once per rendered frame, also while paused, with the frame time.
    void updateRealtimeLog(double currentTimeMs);
    // Lines for these comments at the bottom, in this order.
    void addLogBatch(std::span<const Comment* const> comments);
    // Empties the list and sticks it to the bottom.
    void resetChat();
    // Forgets every comment passed to the chat and empties the list: the
    // comments were replaced, or a recording starts from the beginning.
    void restartLog();
    // Remembers a comment as passed to the chat; false when it already was.
    bool markLogged(const CommentId& id);
    // The lines of comments the filters now hide leave the list.
    void dropHiddenLines();
    // Renames every line for the name mode now set.
    void refreshChatNames();
    // The viewer's comment offset: lines give the time they show at, in the
    // list and from now on.
    void setTimeOffsetMs(double offsetMs);

    // The list shows its newest line and follows new ones again.
    Q_INVOKABLE void scrollChatToBottom();
    // The view scrolled (by the viewer or by the program); the distance is
    // what lies below the visible part of the list.
    Q_INVOKABLE void listScrolled(double distanceFromBottom);
    // Milliseconds on the feed's clock, to which lines' slide starts refer.
    Q_INVOKABLE double elapsedMs() const { return m_now ? m_now() : double(m_clock.nsecsElapsed()) / 1e6; }
    // How far a line that started sliding at slideStartMs has slid in at
    // nowMs: 0 (transparent, low) to 1 (in place); 1 for a line that never slid.
    Q_INVOKABLE double slideProgress(double slideStartMs, double nowMs) const;
    double lastSlideStartMs() const { return m_lastSlideStartMs; }
    // The clock that lines' slide starts refer to; the feed's own by default.
    void setClock(std::function<double()> nowMs) { m_now = std::move(nowMs); }

    bool chatStick() const { return m_chatStick; }
    bool jumpVisible() const { return m_jumpVisible; }
    // Lines in time order, oldest first. The model's rows run the other way:
    // row 0 is the newest line, which the view lays out at its bottom, so
    // that the view's start is the chat's live end.
    const ChatLine& line(int i) const { return m_lines[size_t(i)]; }
    int rowOfLine(int i) const { return rowCount() - 1 - i; }
    qsizetype loggedCount() const { return m_loggedCommentIds.size(); }
    size_t logPointer() const { return m_logPointer; }

signals:
    void chatStickChanged();
    void jumpVisibleChanged();
    // The view should show its very bottom now.
    void scrollToBottomRequested();
    void slideStarted();

private:
    void setChatStick(bool stick);
    void setJumpVisible(bool visible);
    // Remembers an arrival of count lines and tells whether the list is calm
    // enough for them to slide in.
    bool slidesAllowed(double now, size_t count);
    // Lines still sliding in stand in place at once.
    void finishSlides(double now);

    const CommentStore& m_store;
    std::function<bool()> m_idAsName;
    double m_timeOffsetMs = 0;
    std::deque<ChatLine> m_lines;
    CommentIdSet m_loggedCommentIds;
    double m_lastLogCheckTimeMs = -1;
    size_t m_logPointer = 0;
    qint64 m_logPointerVersion = -1;
    bool m_chatStick = true;
    bool m_jumpVisible = false;
    double m_lastSlideStartMs = -1;
    QElapsedTimer m_clock;
    std::function<double()> m_now;
    // Arrivals within the last slide-in's time: when, and how many lines.
    std::deque<std::pair<double, size_t>> m_recentArrivals;
    size_t m_recentArrivalCount = 0;
    std::vector<const Comment*> m_batch; // reused from frame to frame
};

} // namespace lumaflux
