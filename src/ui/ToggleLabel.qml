import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Ui

// A check box with its caption in the theme's toggle-label look. A check box
// gives up keyboard focus as soon as it changes, so the space bar goes back
// to playback.
CheckBox {
    id: box
    property string inputKind: "checkbox"
    verticalPadding: 8
    horizontalPadding: 14
    property real fontRem: 0.85
    spacing: 6
    font.pixelSize: fontRem * Theme.rem
    onToggled: focus = false

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    indicator: Rectangle {
        x: box.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 14
        implicitHeight: 14
        radius: 3
        color: box.checked ? Theme.accentPink : "transparent"
        border.width: 1
        border.color: box.checked ? Theme.accentPink : Theme.textSub
        Text {
            anchors.centerIn: parent
            text: "✓"
            visible: box.checked
            color: Theme.white
            font.pixelSize: 11
            font.bold: true
        }
    }
    contentItem: LabelText {
        leftPadding: box.indicator.width + box.spacing
        text: box.text
        font: box.font
        color: Theme.textMain
    }
    background: Rectangle {
        radius: 10
        color: Theme.fieldFill
        border.width: 1
        border.color: Theme.glassBorder
    }
}
