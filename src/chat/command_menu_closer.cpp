/*
 * Sees the window's mouse presses before its items do, finds the item that would take the press,
 * and closes the open menu unless that item or an ancestor has the keepsCommandMenu property. The
 * press itself is never consumed.
 */
#include "chat/command_menu_closer.h"

#include "chat/command_menu.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace lumaflux {

CommandMenuCloser::CommandMenuCloser(QQuickWindow& window, CommandMenu& menu, QObject* parent)
    : QObject(parent), m_window(window), m_menu(menu)
{
    m_window.installEventFilter(this);
}

QQuickItem* pressReceiverAt(QQuickItem* item, const QPointF& scenePos)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const bool inside = item->contains(item->mapFromScene(scenePos));
    // A clipping item hides whatever its children have outside it, so the whole subtree is
    // skipped. Without clipping the search goes on, since children may reach beyond their parent.
    if (item->clip() && !inside)
        return nullptr;
    // Children in paint order, topmost last.
    QList<QQuickItem*> children = item->childItems();
    // Children with equal z paint in list order, which a stable sort preserves; the backward walk
    // then meets the topmost first.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* found = pressReceiverAt(*it, scenePos))
            return found;
    // Reached when no child took the press. Returning null lets the caller try the sibling
    // underneath.
    return inside && (item->acceptedMouseButtons() & Qt::LeftButton) ? item : nullptr;
}

static bool keepsMenu(const QQuickItem* item)
{
    // A null item, when nothing takes the press, skips the loop and so lets the menu close.
    for (const QQuickItem* it = item; it; it = it->parentItem())
        if (it->property("keepsCommandMenu").toBool())
            return true;
    return false;
}

bool CommandMenuCloser::eventFilter(QObject* watched, QEvent* event)
{
    // A click is the left button's: right and middle presses leave the menu be.
    if (watched == &m_window && event->type() == QEvent::MouseButtonPress && m_menu.isOpen()
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
        if (!keepsMenu(pressReceiverAt(m_window.contentItem(), at)))
            m_menu.close();
    }
    return false; // the click goes on as usual
}

} // namespace lumaflux
