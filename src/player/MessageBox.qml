import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumaflux.Player
import Lumaflux.Ui

// The modal message box of the program's fixed messages.
Popup {
    id: box
    objectName: "messageBox"
    required property PlayerSession session

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    visible: session.messageText !== ""
    onClosed: session.dismissMessage()
    padding: 24
    z: 1000

    background: Rectangle {
        radius: 16
        color: Theme.panelSolid
        border.width: 1
        border.color: Theme.glassBorderLight
    }
    Overlay.modal: Rectangle { color: Theme.dimShade }

    contentItem: ColumnLayout {
        spacing: 16
        // Enter and Space press the only button, as Esc and a click close the box.
        focus: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                box.close()
            }
        }
        Text {
            objectName: "messageText"
            Layout.maximumWidth: 420
            textFormat: Text.PlainText // messages name files and quote what the user typed
            text: box.session.messageText
            color: Theme.textMain
            font.pixelSize: 0.95 * Theme.rem
            wrapMode: Text.Wrap
        }
        ThemedButton {
            Layout.alignment: Qt.AlignRight
            text: "OK"
            onClicked: box.close()
        }
    }
}
