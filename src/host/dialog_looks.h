#pragma once
// Mends for Qt Quick's own file and colour dialogs while they show: the file
// dialog's path bar drawn in the dark palette (Qt paints it on plain white),
// and Enter in a field of the colour dialog accepting the colour, as the
// dialog's OK button does.
#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

namespace lumaflux {

class DialogLooks : public QObject {
    Q_OBJECT
public:
    explicit DialogLooks(QQuickWindow* window);

private slots:
    void fieldAccepted();

private:
    void mendShownDialogs();
    void mendItems(QQuickItem* item, bool colourShown, bool insideColourDialog);

    QQuickWindow* m_window;
    QList<QPointer<QObject>> m_dialogs;
    QPointer<QObject> m_shownColourDialog;
};

} // namespace lumaflux
