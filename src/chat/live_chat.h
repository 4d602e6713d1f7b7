#pragma once
// The live chat of one window: the feed that follows playback, the command
// menu, and posting the viewer's own comments.
#include "chat/chat_feed.h"
#include "chat/command_menu.h"
#include "chat/comment_post.h"
#include "comments/comment_library.h"
#include "comments/hook.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace lumaflux {

class CommandMenuCloser;

// What the chat reads and calls outside itself, handed over once when it is made.
struct ChatHooks {
    Hook<double()> commentTimeSeconds; // where a post lands on the comment file's timeline
    Hook<qint64()> wallClockMs;
    Hook<QString()> commandField;
    Hook<void(const QString&)> setCommandField;
    Hook<QString()> userIdField;
    Hook<bool()> premium;
    Hook<bool()> idAsName;
    // A posted comment is read aloud once, now, and never again by playback.
    Hook<void(const CommentId& id, QStringView text)> speakPosted;
    Hook<void()> resetLaneState;
};

class LiveChat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player")
    Q_PROPERTY(lumaflux::ChatFeed* feed READ feed CONSTANT)
    Q_PROPERTY(lumaflux::CommandMenu* menu READ menu CONSTANT)

public:
    LiveChat(CommentLibrary& library, ChatHooks hooks, QObject* parent = nullptr);

    ChatFeed* feed() { return &m_feed; }
    CommandMenu* menu() { return &m_menu; }

    // Posts the text at the media's current time; blank text posts nothing.
    // Returns whether a comment was posted.
    Q_INVOKABLE bool postNewComment(const QString& text);
    // The heart button.
    Q_INVOKABLE void sendHeart() { postNewComment(QStringLiteral("❤️")); }
    // Clicks anywhere in this window close the command menu from now on.
    Q_INVOKABLE void watchClicks(QQuickWindow* window);

private:
    CommentLibrary& m_library;
    ChatHooks m_hooks;
    ChatFeed m_feed;
    CommandMenu m_menu;
    QPointer<CommandMenuCloser> m_closer;
};

} // namespace lumaflux
