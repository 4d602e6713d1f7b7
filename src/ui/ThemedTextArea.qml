import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Ui

// A text field of several lines in the theme's field look: plain text, emoji
// sequences whole, scrolling when the lines outgrow it.
FocusScope {
    id: field
    property string inputKind: "text"
    property real fontRem: 0.82
    property alias text: editor.text
    property alias placeholderText: editor.placeholderText
    property int visibleLines: 3

    implicitWidth: 200
    implicitHeight: Math.ceil(visibleLines * fontRem * Theme.rem * 1.4) + 16

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.fieldFill
        border.width: 1
        border.color: field.activeFocus ? Theme.glassBorderLight : Theme.glassBorder
    }

    ScrollView {
        id: scroller
        focus: true
        anchors.fill: parent
        anchors.margins: 1
        TextArea {
            id: editor
            focus: true
            leftPadding: 11
            rightPadding: 11
            topPadding: 7
            bottomPadding: 7
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            font.pixelSize: field.fontRem * Theme.rem
            color: Theme.white
            placeholderTextColor: Theme.withAlpha(Theme.white, 0.45)
            background: Item {}
            Keys.onTabPressed: (event) => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
            Keys.onBacktabPressed: (event) => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
        }
    }

    EmojiHighlighter {
        document: editor.textDocument
        pixelSize: editor.font.pixelSize
    }
}
