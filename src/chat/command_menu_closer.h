#pragma once
// Closes the command menu on every left click that reaches the window as a whole:
// everywhere but on the menu itself, its button, and the controls that keep
// their clicks to themselves (they carry "keepsCommandMenu: true").
#include <QObject>

class QQuickItem;
class QQuickWindow;

namespace lumaflux {

class CommandMenu;

class CommandMenuCloser : public QObject {
    Q_OBJECT
public:
    CommandMenuCloser(QQuickWindow& window, CommandMenu& menu, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow& m_window;
    CommandMenu& m_menu;
};

// The item that takes a press at this point of the scene: the topmost visible
// item under it that accepts mouse buttons.
QQuickItem* pressReceiverAt(QQuickItem* root, const QPointF& scenePos);

} // namespace lumaflux
