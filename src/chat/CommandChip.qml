import QtQuick
import Lumaflux.Ui

// One chip of the command menu; the chosen one glows in the accent gradient.
Item {
    id: chip
    property string word: ""
    property bool active: false
    signal clicked()

    objectName: "cmdChip_" + word
    implicitWidth: label.implicitWidth + 18 + 2
    implicitHeight: label.implicitHeight + 8 + 2
    scale: active ? 1.04 : 1
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    // The glow 0 0 12 px in the pink at 0.85.
    ShadowBox {
        radius: 6
        blur: 12
        colour: Theme.glowChip
        opacity: chip.active ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: hover.hovered ? Theme.chatButtonHover : Theme.chatButtonFill
        border.width: 1
        border.color: Theme.chatEdge
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
    // The chosen chip: a gradient at 135 degrees, corner to corner, and a white border.
    Item {
        anchors.fill: parent
        opacity: chip.active ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        GradientBox {
            anchors.fill: parent
            radius: 6
            startColor: Theme.accentPink
            endColor: Theme.accentPurple
        }
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Theme.white
        }
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.word
        color: chip.active ? Theme.white : Theme.textMain
        font.family: "Roboto" // the chat panel's face
        font.pixelSize: 11
        font.bold: chip.active
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: chip.clicked() }
}
