import QtQuick
import Lumaflux.Player

// The live-chat panel: its header and the list of chat lines.
Rectangle {
    id: panel
    color: "#0f0f0f"
    radius: 12
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.1)
    clip: true

    Rectangle {
        id: chatHeader
        objectName: "chatHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        height: 44
        color: "#0f0f0f"
        radius: 12
        Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 1; color: Qt.rgba(1, 1, 1, 0.1) }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: "チャット"
            font.family: Theme.chatFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            font.letterSpacing: 0.2
            color: "#f1f1f1"
        }
    }

    ListView {
        id: logList
        objectName: "logList"
        anchors.top: chatHeader.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        topMargin: 8
        bottomMargin: 8
        clip: true
        model: 0
    }
}
