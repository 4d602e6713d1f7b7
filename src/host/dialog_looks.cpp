#include "host/dialog_looks.h"

#include <QColor>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace lumaflux {

namespace {
const QColor kPathBarColour(0x1e, 0x29, 0x3b);
const char* const kHooked = "lumafluxEnterAccepts";
} // namespace

DialogLooks::DialogLooks(QQuickWindow* window) : QObject(window), m_window(window)
{
    for (QObject* dialog : window->findChildren<QObject*>())
        if (dialog->inherits("QQuickAbstractDialog"))
            m_dialogs << dialog;
    // A dialog's parts are made when it first opens: look after every frame while one shows.
    connect(window, &QQuickWindow::afterAnimating, this, &DialogLooks::mendShownDialogs);
}

void DialogLooks::mendShownDialogs()
{
    for (const QPointer<QObject>& dialog : std::as_const(m_dialogs)) {
        if (!dialog || !dialog->property("visible").toBool())
            continue;
        const bool colour = dialog->inherits("QQuickColorDialog");
        if (colour)
            m_shownColourDialog = dialog;
        mendItems(m_window->contentItem(), colour, false, false);
    }
}

// insideDialog: item is a part of one of Qt's dialogs; insideColourDialog: of
// the colour dialog that shows.
void DialogLooks::mendItems(QQuickItem* item, bool colourShown, bool insideDialog, bool insideColourDialog)
{
    const bool dialogItem = item->inherits("QQuickPopupItem") && item->parent()
        && item->parent()->inherits("QQuickDialog");
    insideDialog = insideDialog || dialogItem;
    if (item->inherits("QQuickFolderBreadcrumbBar")) {
        if (auto* background = item->property("background").value<QQuickItem*>())
            background->setProperty("color", kPathBarColour);
    }
    // The colour dialog is a popup: its parts hang under the popup's item.
    insideColourDialog = insideColourDialog
        || (colourShown && dialogItem && item->parent()->inherits("QQuickColorDialogImpl"));
    // Qt's file list shows names as styled text: a file named "a<b>b" would turn bold.
    if (insideDialog && item->inherits("QQuickText") && item->property("textFormat").toInt() != Qt::PlainText)
        item->setProperty("textFormat", int(Qt::PlainText));
    if (insideColourDialog && item->inherits("QQuickTextField") && !item->property(kHooked).toBool()) {
        item->setProperty(kHooked, true);
        // Queued: the field hands its value to the dialog on the same key first.
        connect(item, SIGNAL(accepted()), this, SLOT(fieldAccepted()), Qt::QueuedConnection);
    }
    for (QQuickItem* child : item->childItems())
        mendItems(child, colourShown, insideDialog, insideColourDialog);
}

void DialogLooks::fieldAccepted()
{
    if (m_shownColourDialog && m_shownColourDialog->property("visible").toBool())
        QMetaObject::invokeMethod(m_shownColourDialog, "accept");
}

} // namespace lumaflux
