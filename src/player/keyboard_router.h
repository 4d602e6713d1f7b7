#pragma once
// Window-wide keyboard shortcuts: every key of the window passes here first,
// with the focused control described for the rules of the stage.
#include "player/focus_target.h"

#include <QObject>

class QQuickItem;
class QQuickWindow;

namespace lumaflux {

class StageController;

// How the rules see a focused item: text inputs and editors take typing,
// combo boxes are drop-down lists, and controls say what input they are with
// an "inputKind" property ("checkbox", "range", "button", "file", "color").
FocusTarget describeFocusTarget(const QQuickItem* item);

class KeyboardRouter : public QObject {
    Q_OBJECT
public:
    KeyboardRouter(QQuickWindow& window, StageController& stage, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow& m_window;
    StageController& m_stage;
};

} // namespace lumaflux
