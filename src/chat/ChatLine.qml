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
        color: Qt.rgba(1, 1, 1, 0.06)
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
    // where the name (and badge) end, and wraps anywhere after that. A name
    // too long for one line stands on its own lines, the rest below it.
    Item {
        id: main
        x: 16 + 24 + 12
        y: 5
        width: Math.max(0, timeText.x - 12 - x)
        height: bodyText.y + bodyText.height

        readonly property bool nameFits: nameText.implicitWidth + (badge.visible ? 4 + 16 : 0) <= width
        // Where the body's first line starts: after the name and its 8 px,
        // or after the badge and its 8 px.
        function bodyIndent() {
            const afterName = nameFits ? nameText.implicitWidth : 0
            return badge.visible ? afterName + 4 + 16 + 8 : afterName + (nameFits ? 8 : 0)
        }
        readonly property real indent: bodyIndent()
        // A later change of the name or badge lays the body out again; its
        // first layout already reads the right indent.
        onIndentChanged: if (bodyText.laidIndent >= 0 && bodyText.laidIndent !== indent) bodyText.forceLayout()

        Text {
            id: nameText
            objectName: line.partPrefix + "Name"
            width: main.width
            textFormat: Text.PlainText
            text: line.name
            color: "#aaaaaa"
            font.family: line.faceFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            wrapMode: Text.WrapAnywhere
            lineHeightMode: Text.FixedHeight
            lineHeight: line.lineStep
        }
        Image {
            id: badge
            objectName: line.partPrefix + "Badge"
            visible: line.premium && status === Image.Ready
            x: main.nameFits ? nameText.implicitWidth + 4 : 4
            y: (main.nameFits ? 0 : nameText.height) + (line.lineStep - 16) / 2 - 1
            width: 16
            height: 16
            fillMode: Image.PreserveAspectFit
            smooth: false
            source: line.premium ? "qrc:/lumaflux/assets/premium.png" : ""
        }
        Text {
            id: bodyText
            objectName: line.partPrefix + "Text"
            // The indent this text was last laid out with.
            property real laidIndent: -1
            readonly property bool startsBelow: main.indent >= main.width
            y: (main.nameFits ? 0 : nameText.height) + (startsBelow ? line.lineStep : 0)
            width: parent.width
            textFormat: Text.PlainText
            text: line.body
            color: "#ffffff"
            font.family: line.faceFamily
            font.pixelSize: 13
            wrapMode: Text.WrapAnywhere
            lineHeightMode: Text.FixedHeight
            lineHeight: line.lineStep
            onLineLaidOut: (l) => {
                if (l.number !== 0)
                    return
                const indent = main.bodyIndent()
                laidIndent = indent
                if (indent < main.width) {
                    l.x = indent
                    l.width = main.width - indent
                }
            }
        }
    }
}
