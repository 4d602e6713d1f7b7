#pragma once
// Mends for Qt Quick's own file and colour dialogs while they show: the file
// dialog's path bar drawn in the dark palette (Qt paints it on plain white),
// their texts shown as plain text (file names are never markup), and Enter in
// a field of the colour dialog accepting the colour, as its OK button does.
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
    void mendItems(QQuickItem* item, bool colourShown, bool insideDialog, bool insideColourDialog);

    QQuickWindow* m_window;
    QList<QPointer<QObject>> m_dialogs;
    QPointer<QObject> m_shownColourDialog;
};

} // namespace lumaflux
