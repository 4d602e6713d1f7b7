#include "chat/live_chat.h"

#include "chat/command_menu_closer.h"

#include <QDateTime>
#include <QQuickWindow>

namespace lumaflux {

LiveChat::LiveChat(CommentLibrary& library, ChatHooks hooks, QObject* parent)
    : QObject(parent), m_library(library), m_hooks(std::move(hooks)),
      m_feed(library.store(), [this] { return !m_hooks.idAsName.isSet() || m_hooks.idAsName(); }),
      m_menu(m_hooks.setCommandField)
{
    if (!m_hooks.wallClockMs.isSet())
        m_hooks.wallClockMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

bool LiveChat::postNewComment(const QString& text)
{
    const QString body = trimPostText(text);
    if (body.isEmpty())
        return false;
    PostContext context;
    context.commentTimeSeconds = m_hooks.commentTimeSeconds();
    context.wallClockMs = m_hooks.wallClockMs();
    context.commandField = m_hooks.commandField();
    context.userIdField = m_hooks.userIdField();
    context.premium = m_hooks.premium();
    context.storeSize = m_library.store().size();

    // The store takes the comment in time order, after every comment of the
    // same time, and tells the table; the feed's next frame walks the store
    // again but finds the comment already logged.
    const Comment posted = m_library.addPostedComment(buildPostedComment(body, context));
    m_feed.markLogged(posted.id);
    const Comment* batch[] = {&posted};
    m_feed.addLogBatch(batch);
    m_hooks.speakPosted(posted.id, posted.body);
    m_hooks.resetLaneState();
    return true;
}

void LiveChat::watchClicks(QQuickWindow* window)
{
    if (!window)
        return;
    delete m_closer;
    m_closer = new CommandMenuCloser(*window, m_menu, window);
}

} // namespace lumaflux
