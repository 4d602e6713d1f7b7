import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Player

// A single-line text field in the theme's field look.
TextField {
    id: field
    property string inputKind: "text"
    property real fontRem: 0.85
    font.pixelSize: fontRem * Theme.rem
    color: "white"
    placeholderTextColor: Qt.rgba(1, 1, 1, 0.45)
    topPadding: 8
    bottomPadding: 8
    leftPadding: 12
    rightPadding: 12
    selectByMouse: true
    background: Rectangle {
        implicitHeight: 34
        radius: 10
        color: Theme.fieldFill
        border.width: 1
        border.color: field.activeFocus ? Theme.glassBorderLight : Theme.glassBorder
    }
}
