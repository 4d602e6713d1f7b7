import QtQuick
import Lumaflux.Player

// One chat line in the chat panel's look: avatar, name, badge, text, time.
Item {
    id: line
    property string avatarLetter: "M"
    property color avatarColor: Qt.hsla(200 / 360, 0.6, 0.4, 1)
    property string name: ""
    property bool badgeVisible: false
    property string body: ""
    property string time: ""

    implicitHeight: Math.max(26, main.implicitHeight + 10)

    Rectangle {
        id: avatar
        x: 16
        y: 6
        width: 24
        height: 24
        radius: 12
        color: line.avatarColor
        Text {
            anchors.centerIn: parent
            text: line.avatarLetter
            color: "white"
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }
    Text {
        id: timeText
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 7
        text: line.time
        color: "#aaaaaa"
        font.pixelSize: 11
    }
    Flow {
        id: main
        x: avatar.x + avatar.width + 12
        y: 5
        width: timeText.x - 12 - x
        spacing: 0
        Text {
            objectName: "previewName"
            textFormat: Text.PlainText
            text: line.name
            color: "#aaaaaa"
            font.pixelSize: 13
            font.weight: Font.Medium
            rightPadding: line.badgeVisible ? 0 : 8
        }
        Item {
            objectName: "previewBadge"
            visible: line.badgeVisible && badge.status === Image.Ready
            width: 28 // 4 px before the badge, 8 px after it
            height: 18
            Image {
                id: badge
                x: 4
                y: 1
                width: 16
                height: 16
                source: "qrc:/lumaflux/assets/premium.png"
                smooth: false
            }
        }
        Text {
            text: line.body
            color: "white"
            font.pixelSize: 13
            wrapMode: Text.WrapAnywhere
        }
    }
}
