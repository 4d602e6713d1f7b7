import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Ui

// The button styles: "primary" (pink to violet), "secondary" (glass), "danger"
// (rose to crimson) and "start" (the title screen's start button). Under the
// pointer a button rises by 2 px and glows; every change eases over 0.25 s.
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

    contentItem: LabelText {
        text: control.text
        font: control.font
        color: control.variant === "secondary" ? Theme.textMain : Theme.white
        horizontalAlignment: Text.AlignHCenter
    }

    background: Item {
        implicitHeight: 34
        readonly property bool start: control.variant === "start"
        readonly property real radius: start ? 16 : 12
        // At rest a soft dark shadow (the start button's is pink); under the pointer a
        // pink glow (rose for danger; the start button's shadow grows). Both eased.
        ShadowBox {
            radius: parent.radius
            blur: parent.start ? 20 : 16
            offsetY: parent.start ? 6 : 4
            colour: parent.start ? Theme.glowStart : Theme.shadowButton
            opacity: control.lifted ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: Theme.easeMs } }
        }
        ShadowBox {
            radius: parent.radius
            blur: parent.start ? 28 : 20
            offsetY: parent.start ? 8 : 0
            colour: parent.start ? Theme.glowStartLifted : control.variant === "danger" ? Theme.glowRose : Theme.glowPink
            opacity: control.lifted ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.easeMs } }
        }
        GradientBox {
            anchors.fill: parent
            radius: parent.radius
            visible: control.variant !== "secondary"
            // The start button keeps its fill under the pointer.
            startColor: control.solidDanger ? Theme.buttonRose
                      : parent.start ? Theme.withAlpha(Theme.buttonPink, 0.9)
                      : control.variant === "danger" && !control.lifted ? Theme.withAlpha(Theme.buttonRose, 0.8)
                      : Theme.withAlpha(Theme.buttonPink, control.lifted ? 1 : 0.8)
            endColor: control.solidDanger ? Theme.buttonRoseDeep
                    : parent.start ? Theme.withAlpha(Theme.buttonViolet, 0.9)
                    : control.variant === "danger" && !control.lifted ? Theme.withAlpha(Theme.buttonRoseDeep, 0.8)
                    : Theme.withAlpha(Theme.buttonViolet, control.lifted ? 1 : 0.8)
            borderColor: Theme.glassBorderLight
            borderWidth: 1
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: control.variant === "secondary"
            color: control.lifted ? Theme.glassBgHover : Theme.glassBg
            border.width: 1
            border.color: control.lifted ? Theme.glassBorderLight : Theme.glassBorder
            Behavior on color { ColorAnimation { duration: Theme.easeMs } }
        }
    }
}
