import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Player
import Lumaflux.Chat // the comment text of the rows
import Lumaflux.Ui

// The comment table: a sticky heading over at most 300 rows; a row click
// jumps to that comment.
Rectangle {
    id: box
    objectName: "commentTable"
    required property PlayerSession session

    implicitHeight: Math.min(160, list.contentHeight + 2)
    color: "transparent"
    radius: 10
    border.width: 1
    border.color: Theme.glassBorder
    clip: true

    // Column widths: time, comment, commands, user id.
    readonly property real timeWidth: 70
    readonly property real commandsWidth: Math.max(90, width * 0.2)
    readonly property real userWidth: Math.max(110, width * 0.24)
    readonly property real bodyWidth: width - 2 - timeWidth - commandsWidth - userWidth

    // Comment files are text, never markup: cells show them as comment text,
    // emoji sequences whole.
    component Cell: Item {
        property real cellWidth
        property alias text: cellText.text
        property alias color: cellText.color
        property alias fontFamily: cellText.font.family
        width: cellWidth
        height: cellText.height + 16
        CommentText {
            id: cellText
            x: 10
            y: 8
            width: parent.width - 20
            height: implicitHeight
            font.pixelSize: 0.82 * Theme.rem
        }
    }

    ListView {
        id: list
        objectName: "commentTableBody"
        anchors.fill: parent
        anchors.margins: 1
        clip: true // rows scrolled past the heading go out of sight, not over the box's edge
        model: box.session.table
        headerPositioning: ListView.OverlayHeader
        interactive: false // wheel and scroll bar; a mouse drag scrolls nothing
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        WheelScroller { flickable: list }

        // Qt 6.4's qmllint takes the outer ids a delegate uses for unqualified
        // (6.5's ComponentBehavior pragma says they are bound); they are this file's.
        // qmllint disable unqualified
        header: Rectangle {
            z: 2
            width: list.width
            height: headRow.implicitHeight
            // Opaque: rows scrolled under the heading must not show through it.
            color: Theme.panelSolid
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.glassBorder }
            Row {
                id: headRow
                Repeater {
                    model: [["時間", box.timeWidth], ["コメント", box.bodyWidth], ["コマンド", box.commandsWidth], ["ユーザーID", box.userWidth]]
                    Text {
                        width: modelData[1]
                        padding: 10
                        text: modelData[0]
                        color: Theme.accentPink
                        font.pixelSize: 0.82 * Theme.rem
                        font.weight: Font.Bold
                    }
                }
            }
        }

        delegate: Rectangle {
            id: rowItem
            required property int index
            required property string timeText
            required property string body
            required property string commands
            required property string userId
            required property bool hidden
            width: list.width
            height: cells.implicitHeight
            color: rowHover.hovered ? Theme.rowHover : "transparent"
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.glassBorder }
            Row {
                id: cells
                opacity: rowItem.hidden ? 0.4 : 1 // hidden by a filter: listed, dimmed and marked
                Cell { cellWidth: box.timeWidth; text: rowItem.timeText; color: Theme.accentPink; fontFamily: Theme.pageFont }
                Cell { cellWidth: box.bodyWidth; text: rowItem.body; color: Theme.textMain }
                Cell { cellWidth: box.commandsWidth; text: rowItem.commands; color: Theme.textMain }
                Cell { cellWidth: box.userWidth; text: rowItem.userId; color: Theme.textSub; fontFamily: Theme.pageFont }
            }
            Text {
                objectName: "hiddenMark"
                visible: rowItem.hidden
                x: box.timeWidth - width - 6
                anchors.verticalCenter: parent.verticalCenter
                text: "NG"
                color: Theme.accentPink
                font.pixelSize: 0.7 * Theme.rem
                font.bold: true
            }
            HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
            // The row's click: the keys go back to the window (the title screen
            // closes over the search field), then playback jumps there.
            TapHandler {
                onTapped: {
                    // The window is Main, whose function qmllint cannot see through Window.window.
                    rowItem.Window.window.focusKeyTarget() // qmllint disable type
                    box.session.jumpToRow(rowItem.index)
                }
            }
        }
        // qmllint enable unqualified
    }
}
