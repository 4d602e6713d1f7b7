import QtQuick
import Lumaflux.Chat
import Lumaflux.Ui

// One chat line: the avatar circle, then name, badge and text flowing as one
// paragraph, and the time at the right. Every text is shown as plain text,
// the name and the body as comment text (whole emoji, word wrapping).
Item {
    id: line
    property string avatarLetter: ""
    property color avatarColor: Theme.avatarFallback
    property string name: ""
    property bool premium: false
    property string body: ""
    property string time: ""
    // The pointer is over the line (the list tracks it for all its lines).
    property bool hovered: false
    // Names the parts for lookups: "chatName", "chatBadge", ... or "previewName", ...
    property string partPrefix: "chat"

    // 13 px text with a line height of 1.45.
    readonly property real lineStep: 13 * 1.45
    readonly property string faceFamily: "Roboto"

    implicitHeight: 5 + Math.max(25, main.height, timeText.y - 5 + timeText.height) + 5

    Rectangle {
        anchors.fill: parent
        visible: line.hovered
        color: Theme.chatLineHover
    }

    Rectangle {
        objectName: line.partPrefix + "Avatar"
        x: 16
        y: 6
        width: 24
        height: 24
        radius: 12
        color: line.avatarColor
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: line.avatarLetter
            color: Theme.white
            font.family: line.faceFamily
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    Text {
        id: timeText
        objectName: line.partPrefix + "Time"
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 7
        textFormat: Text.PlainText
        text: line.time
        color: Theme.chatMuted
        font.family: line.faceFamily
        font.pixelSize: 11
        lineHeightMode: Text.FixedHeight
        lineHeight: 11 * 1.45
    }

    // Name, badge and body as one paragraph: the badge follows the end of
    // the name's last line and the body starts after them on that line,
    // each moving to the next line when it does not fit.
    Item {
        id: main
        x: 16 + 24 + 12
        y: 5
        width: Math.max(0, timeText.x - 12 - x)
        height: bodyText.y + bodyText.height

        // The name's last line: where it stands and where its text ends.
        readonly property real nameLastRowY: nameText.height - line.lineStep
        readonly property real nameEnd: nameText.lastLineEnd
        readonly property bool badgeFits: nameEnd + 4 + 16 <= width
        // The row the body starts on, and how far right: after the name and
        // its 8 px, or after the badge and its 8 px.
        readonly property real bodyRowY: badge.visible && !badgeFits ? nameText.height : nameLastRowY
        readonly property real indent: badge.visible ? badge.x + 16 + 8 : nameEnd + 8

        CommentText {
            id: nameText
            objectName: line.partPrefix + "Name"
            width: main.width
            text: line.name
            color: Theme.chatMuted
            font.family: line.faceFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            lineHeight: line.lineStep
        }
        Image {
            id: badge
            objectName: line.partPrefix + "Badge"
            visible: line.premium && status === Image.Ready
            x: main.badgeFits ? main.nameEnd + 4 : 4
            y: (main.badgeFits ? main.nameLastRowY : nameText.height) + (line.lineStep - 16) / 2 - 1
            width: 16
            height: 16
            fillMode: Image.PreserveAspectFit
            smooth: false
            source: line.premium ? "qrc:/lumaflux/assets/premium.png" : ""
        }
        CommentText {
            id: bodyText
            objectName: line.partPrefix + "Text"
            y: main.bodyRowY
            width: main.width
            firstLineIndent: main.indent
            text: line.body
            color: Theme.white
            font.family: line.faceFamily
            font.pixelSize: 13
            lineHeight: line.lineStep
        }
    }
}
