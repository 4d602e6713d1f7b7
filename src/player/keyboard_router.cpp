#include "player/keyboard_router.h"

#include "player/stage_controller.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace lumaflux {

FocusTarget describeFocusTarget(const QQuickItem* item)
{
    FocusTarget target;
    if (!item)
        return target;
    target.exists = true;
    // The item with focus may be an inner part of a control: look outward.
    for (const QQuickItem* it = item; it; it = it->parentItem()) {
        const QVariant kind = it->property("inputKind");
        if (kind.isValid()) {
            target.input = true;
            target.inputKind = kind.toString();
            return target;
        }
        if (it->inherits("QQuickTextEdit")) {
            target.editable = true;
            return target;
        }
        if (it->inherits("QQuickTextInput")) {
            target.input = true;
            target.inputKind = QStringLiteral("text");
            return target;
        }
        if (it->inherits("QQuickComboBox")) {
            target.dropDown = true;
            return target;
        }
        if (it->inherits("QQuickSlider")) {
            target.input = true;
            target.inputKind = QStringLiteral("range");
            return target;
        }
        if (it->inherits("QQuickCheckBox")) {
            target.input = true;
            target.inputKind = QStringLiteral("checkbox");
            return target;
        }
        if (it->inherits("QQuickAbstractButton"))
            return target; // a button: no text entry
    }
    return target;
}

KeyboardRouter::KeyboardRouter(QQuickWindow& window, StageController& stage, QObject* parent)
    : QObject(parent), m_window(window), m_stage(stage)
{
    m_window.installEventFilter(this);
}

// Whether keys go to a popup (the message box): it takes them all while it shows.
static bool insidePopup(const QQuickItem* item)
{
    for (const QQuickItem* it = item; it; it = it->parentItem())
        if (it->inherits("QQuickPopupItem"))
            return true;
    return false;
}

bool KeyboardRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window)
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The numeric keypad's arrows are other keys.
    if (key->modifiers() & Qt::KeypadModifier)
        return false;
    // A control that was hidden (the title screen's, after it closed) never
    // takes keys: they go to the window's own key target instead.
    if (QQuickItem* focused = m_window.activeFocusItem(); focused && !focused->isVisible()) {
        if (auto* target = m_window.contentItem()->findChild<QQuickItem*>(QStringLiteral("windowKeyTarget")))
            target->forceActiveFocus();
        else
            focused->setFocus(false);
    }
    if (insidePopup(m_window.activeFocusItem()))
        return false;
    const FocusTarget target = describeFocusTarget(m_window.activeFocusItem());
    const bool cancelled = event->type() == QEvent::KeyPress
        ? m_stage.keyPressed(key->key(), key->modifiers(), key->isAutoRepeat(), target)
        : m_stage.keyReleased(key->key(), target);
    return cancelled; // a cancelled key never reaches the focused control
}

} // namespace lumaflux
