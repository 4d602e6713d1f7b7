import QtQuick

// One chat line: the avatar circle, then name, badge and text flowing as one
// paragraph, and the time at the right. Every text is shown as plain text.
Item {
    id: line
    property string avatarLetter: ""
    property color avatarColor: "gray"
    property string name: ""
    property bool premium: false
    property string body: ""
    property string time: ""
    property bool hoverFill: true
    // Names the parts for lookups: "chatName", "chatBadge", ... or "previewName", ...
    property string partPrefix: "chat"

    // 13 px text with a line height of 1.45.
    readonly property real lineStep: 13 * 1.45
    readonly property string faceFamily: "Roboto"

    implicitHeight: 5 + Math.max(25, main.height, timeText.y - 5 + timeText.height) + 5

    Rectangle {
        anchors.fill: parent
        color: line.hoverFill && hover.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
    }
    HoverHandler { id: hover }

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
            color: "white"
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
        color: "#aaaaaa"
        font.family: line.faceFamily
        font.pixelSize: 11
        lineHeightMode: Text.FixedHeight
        lineHeight: 11 * 1.45
    }

    // Name, badge and body as one paragraph: the body's first line starts
    // where the name (and badge) end, and wraps anywhere after that.
    Item {
        id: main
        x: 16 + 24 + 12
        y: 5
        width: Math.max(0, timeText.x - 12 - x)
        height: Math.max(nameText.height, bodyText.y + bodyText.height)

        Text {
            id: nameText
            objectName: line.partPrefix + "Name"
            property real tailWidth: 0 // the width of the name's last line
            property int lineCount: 1
            width: parent.width
            textFormat: Text.PlainText
            text: line.name
            color: "#aaaaaa"
            font.family: line.faceFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            wrapMode: Text.WrapAnywhere
            lineHeightMode: Text.FixedHeight
            lineHeight: line.lineStep
            onLineLaidOut: (l) => {
                tailWidth = l.implicitWidth
                lineCount = l.number + 1
            }
        }
        Image {
            id: badge
            objectName: line.partPrefix + "Badge"
            visible: line.premium && status === Image.Ready
            x: nameText.tailWidth + 4
            y: (nameText.lineCount - 1) * line.lineStep + (line.lineStep - 16) / 2 - 1
            width: 16
            height: 16
            fillMode: Image.PreserveAspectFit
            smooth: false
            source: line.premium ? "qrc:/lumaflux/assets/premium.png" : ""
        }
        Text {
            id: bodyText
            objectName: line.partPrefix + "Text"
            // Where the first line starts, after the name and its 8 px (or the badge's).
            readonly property real indent: badge.visible ? badge.x + badge.width + 8 : nameText.tailWidth + 8
            readonly property bool startsBelow: indent >= parent.width
            y: (nameText.lineCount - (startsBelow ? 0 : 1)) * line.lineStep
            width: parent.width
            textFormat: Text.PlainText
            text: line.body
            color: "#ffffff"
            font.family: line.faceFamily
            font.pixelSize: 13
            wrapMode: Text.WrapAnywhere
            lineHeightMode: Text.FixedHeight
            lineHeight: line.lineStep
            onIndentChanged: forceLayout()
            onStartsBelowChanged: forceLayout()
            onLineLaidOut: (l) => {
                if (l.number === 0 && !startsBelow) {
                    l.x = indent
                    l.width = Math.max(1, width - indent)
                }
            }
        }
    }
}
