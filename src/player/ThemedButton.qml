import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Player

// The three button styles: "primary" (pink to violet), "secondary" (glass)
// and "danger" (rose to crimson). Under the pointer a button rises by 2 px
// and glows; every change eases over 0.25 s.
Button {
    id: control
    property string variant: "primary"
    property real fontRem: 0.85
    // The recording look: the danger colours fully opaque, under the pointer too.
    property bool solidDanger: false
    verticalPadding: 8
    horizontalPadding: 16
    readonly property bool lifted: hovered && enabled

    font.pixelSize: fontRem * Theme.rem
    font.weight: Font.DemiBold
    focusPolicy: Qt.StrongFocus
    transform: Translate { y: control.lifted ? -2 : 0; Behavior on y { NumberAnimation { duration: Theme.easeMs; easing.type: Easing.InOutQuad } } }

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.variant === "secondary" ? Theme.textMain : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        implicitHeight: 34
        // The glow under the pointer, the shadow at rest.
        Rectangle {
            anchors.fill: parent
            anchors.margins: control.lifted ? -6 : -2
            anchors.topMargin: control.lifted ? -6 : 2
            radius: 16
            color: control.variant === "danger" ? Qt.rgba(244 / 255, 63 / 255, 94 / 255, control.lifted ? 0.28 : 0)
                                                : Qt.rgba(236 / 255, 72 / 255, 153 / 255, control.lifted ? 0.28 : 0)
            Behavior on color { ColorAnimation { duration: Theme.easeMs } }
            Rectangle { anchors.fill: parent; anchors.margins: 2; radius: 14; color: Qt.rgba(0, 0, 0, control.lifted ? 0 : 0.12) }
        }
        GradientBox {
            anchors.fill: parent
            radius: 12
            visible: control.variant !== "secondary"
            startColor: control.solidDanger ? Qt.rgba(244 / 255, 63 / 255, 94 / 255, 1)
                      : control.variant === "danger" && !control.lifted ? Qt.rgba(244 / 255, 63 / 255, 94 / 255, 0.8)
                      : Qt.rgba(236 / 255, 72 / 255, 153 / 255, control.lifted ? 1 : 0.8)
            endColor: control.solidDanger ? Qt.rgba(225 / 255, 29 / 255, 72 / 255, 1)
                    : control.variant === "danger" && !control.lifted ? Qt.rgba(225 / 255, 29 / 255, 72 / 255, 0.8)
                    : Qt.rgba(139 / 255, 92 / 255, 246 / 255, control.lifted ? 1 : 0.8)
            borderColor: Theme.glassBorderLight
            borderWidth: 1
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            visible: control.variant === "secondary"
            color: control.lifted ? Theme.glassBgHover : Theme.glassBg
            border.width: 1
            border.color: control.lifted ? Theme.glassBorderLight : Theme.glassBorder
            Behavior on color { ColorAnimation { duration: Theme.easeMs } }
        }
    }
}
