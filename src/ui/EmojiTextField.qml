import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Ui

// A single-line text field whose emoji sequences stay whole while typing
// (🏳️‍🌈 is one flag, 👩🏽‍💻 one person). It edits a document, which can carry
// the colour face's formats, and behaves as a one-line field: Enter is
// "accepted", pasted line breaks become spaces, Tab moves on, and a text
// longer than the field scrolls to keep the cursor in view.
FocusScope {
    id: field
    property string inputKind: "text"
    property alias text: editor.text
    property alias placeholderText: editor.placeholderText
    property alias placeholderTextColor: editor.placeholderTextColor
    property alias color: editor.color
    property alias font: editor.font
    property alias selectByMouse: editor.selectByMouse
    property alias inputMethodHints: editor.inputMethodHints
    property alias cursorPosition: editor.cursorPosition
    property real leftPadding: 0
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0
    signal accepted()

    function clear() { editor.clear() }

    implicitWidth: 200
    implicitHeight: editor.implicitHeight

    Flickable {
        id: view
        anchors.fill: parent
        clip: true
        interactive: false
        contentWidth: editor.width
        contentHeight: height

        function keepInView(r) {
            if (r.x < contentX)
                contentX = r.x
            else if (r.x + r.width > contentX + width)
                contentX = r.x + r.width - width
        }

        TextArea {
            id: editor
            focus: true
            width: Math.max(view.width, implicitWidth)
            height: view.height
            leftPadding: field.leftPadding
            rightPadding: field.rightPadding
            topPadding: field.topPadding
            bottomPadding: field.bottomPadding
            verticalAlignment: TextEdit.AlignVCenter
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.PlainText
            background: Item {}
            onCursorRectangleChanged: view.keepInView(cursorRectangle)
            onTextChanged: {
                // A field holds one line: a pasted break becomes a space.
                if (/[\r\n\u2028\u2029]/.test(text)) {
                    const at = cursorPosition
                    text = text.replace(/\r\n|[\r\n\u2028\u2029]/g, " ")
                    cursorPosition = Math.min(at, length)
                }
            }
            Keys.onReturnPressed: (event) => { field.accepted(); event.accepted = true }
            Keys.onEnterPressed: (event) => { field.accepted(); event.accepted = true }
            Keys.onTabPressed: (event) => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
            Keys.onBacktabPressed: (event) => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
        }
    }

    EmojiHighlighter {
        document: editor.textDocument
        pixelSize: editor.font.pixelSize
    }
}
