import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Lumaflux.Ui

// A button of the stage's control bar: glass fill, white text or an icon drawn
// from path data on a 24 x 24 grid.
Button {
    id: control
    property string iconPath: ""
    property bool hideCursor: false
    readonly property bool lifted: hovered && enabled

    verticalPadding: iconPath === "" ? 7 : 0
    horizontalPadding: iconPath === "" ? 16 : 0
    implicitWidth: iconPath === "" ? implicitContentWidth + leftPadding + rightPadding : 40
    implicitHeight: 34
    font.pixelSize: 0.82 * Theme.rem
    font.weight: Font.DemiBold
    focusPolicy: Qt.StrongFocus

    HoverHandler { cursorShape: control.hideCursor ? Qt.BlankCursor : Qt.PointingHandCursor }

    // No ids inside: Qt then makes the content at once instead of deferring it.
    contentItem: Item {
        implicitWidth: control.iconPath === "" ? children[0].implicitWidth : 18
        implicitHeight: 18
        Text {
            anchors.centerIn: parent
            visible: control.iconPath === ""
            text: control.text
            font: control.font
            color: Theme.white
        }
        Shape {
            anchors.centerIn: parent
            width: 18
            height: 18
            visible: control.iconPath !== ""
            ShapePath {
                fillColor: Theme.white
                strokeWidth: -1
                scale: Qt.size(0.75, 0.75)
                PathSvg { path: control.iconPath }
            }
        }
    }
    background: Rectangle {
        radius: 10
        color: control.lifted ? Theme.iconButtonLifted : Theme.glassBg
        border.width: 1
        border.color: control.lifted ? Theme.glassBorderLight : Theme.glassBorder
        Behavior on color { ColorAnimation { duration: Theme.easeMs } }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            z: -1
            radius: 14
            color: Theme.withAlpha(Theme.buttonPink, control.lifted ? 0.22 : 0)
            Behavior on color { ColorAnimation { duration: Theme.easeMs } }
        }
    }
}
