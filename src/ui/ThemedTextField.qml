import QtQuick
import Lumaflux.Ui

// A single-line text field in the theme's field look.
FocusScope {
    id: field
    property string inputKind: "text"
    property real fontRem: 0.85
    property alias text: editor.text
    property alias placeholderText: editor.placeholderText
    property alias font: editor.font

    implicitWidth: 200
    implicitHeight: Math.max(34, editor.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.fieldFill
        border.width: 1
        border.color: field.activeFocus ? Theme.glassBorderLight : Theme.glassBorder
    }

    EmojiTextField {
        id: editor
        focus: true
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        leftPadding: 12
        rightPadding: 12
        font.pixelSize: field.fontRem * Theme.rem
        color: Theme.white
        placeholderTextColor: Theme.withAlpha(Theme.white, 0.45)
        selectByMouse: true
    }
}
