import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Chat
import Lumaflux.Ui

// The live-chat panel: the header, the list of chat lines that follows
// playback, the button back to the newest line, the command menu and the
// input footer.
Rectangle {
    id: panel
    required property LiveChat chat
    // The time the sliding lines are drawn at: the feed's clock, read every
    // frame while a line slides in, and standing still otherwise.
    property real slideClockMs: 0
    FrameAnimation {
        running: panel.chat.feed.lastSlideStartMs >= 0
                 && panel.slideClockMs - panel.chat.feed.lastSlideStartMs < 300
        onTriggered: panel.slideClockMs = panel.chat.feed.elapsedMs()
    }

    color: Theme.chatFill
    radius: 12
    border.width: 1
    border.color: Theme.chatDivider
    clip: true

    Rectangle {
        id: chatHeader
        objectName: "chatHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        height: 44
        color: Theme.chatFill
        radius: 12
        Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 1; color: Theme.chatDivider }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: "チャット"
            font.family: "Roboto"
            font.pixelSize: 14
            font.weight: Font.Medium
            font.letterSpacing: 0.2
            color: Theme.chatText
        }
    }

    ListView {
        id: logList
        objectName: "logList"
        anchors.top: chatHeader.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        anchors.leftMargin: 1
        anchors.rightMargin: 1
        topMargin: 8
        bottomMargin: 8
        clip: true
        // Desktop scrolling: wheel and scroll bar, no dragging like a touch screen.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        model: panel.chat.feed
        // Row 0 is the newest line: the list grows from its bottom.
        verticalLayoutDirection: ListView.BottomToTop
        reuseItems: true
        readonly property bool overflowing: contentHeight + topMargin + bottomMargin > height
        // What lies below the visible part of the list.
        readonly property real distanceFromBottom: originY + contentHeight + bottomMargin - contentY - height

        // Only the viewer's scrolling lets go of the bottom or takes it
        // again: the list also moves when lines come and go, while its lines
        // slide in, and when the window is resized.
        function viewerScrolled() {
            // Computed here, not read from the binding above, which may not
            // have caught up with contentY yet.
            panel.chat.feed.listScrolled(originY + contentHeight + bottomMargin - contentY - height)
        }
        onContentYChanged: if (vbar.pressed) viewerScrolled()

        // The pointer over the list, in content coordinates (-1: elsewhere),
        // for the hover fill of the line under it.
        // (A list's own children live in its content item: the point is in content coordinates.)
        HoverHandler { id: listHover }
        readonly property real pointerContentY: listHover.hovered ? listHover.point.position.y : -1

        WheelScroller {
            flickable: logList
            onScrolled: logList.viewerScrolled()
        }

        // Qt 6.4's qmllint takes the outer ids a delegate uses for unqualified
        // (6.5's ComponentBehavior pragma says they are bound); they are this file's.
        // qmllint disable unqualified
        delegate: ChatLine {
            id: chatLine
            objectName: "chatLine"
            required property int index
            // The model's roles fill the line's own properties.
            required name
            required avatarColor
            required premium
            required body
            required time
            required property string letter
            required property real slideStart
            width: logList.width - (vbar.visible ? 8 : 0)
            avatarLetter: letter
            hovered: logList.pointerContentY >= y && logList.pointerContentY < y + height

            // The newest lines of a batch slide in: from 22 px below and
            // transparent, to their place, by the panel's slide clock.
            readonly property real slide: panel.chat.feed.slideProgress(slideStart, panel.slideClockMs)
            opacity: slide
            transform: Translate { y: 22 * (1 - chatLine.slide) }
        }
        // qmllint enable unqualified

        ScrollBar.vertical: ScrollBar {
            id: vbar
            visible: logList.overflowing
            policy: ScrollBar.AlwaysOn
            width: 8
            padding: 0
            minimumSize: 0.05
            contentItem: Rectangle { implicitWidth: 8; radius: 4; color: Theme.chatScrollHandle }
            background: Item {}
        }

        // The very bottom: the last line and the list's 8 px below it.
        function showBottom() {
            positionViewAtBeginning()
            contentY = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
        }
        // A new size (a resized, maximised or full-screen window) keeps a
        // list that follows the newest line at its bottom.
        onHeightChanged: if (panel.chat.feed.chatStick) showBottom()
        onWidthChanged: if (panel.chat.feed.chatStick) showBottom()
        Connections {
            target: panel.chat.feed
            function onScrollToBottomRequested() { logList.showBottom() }
        }
    }

    // Back to the newest line: shown only when lines arrive while the viewer
    // has scrolled away.
    Item {
        id: jumpButton
        objectName: "chatJumpBtn"
        z: 5
        visible: panel.chat.feed.jumpVisible
        width: jumpLabel.implicitWidth + 24
        height: jumpLabel.implicitHeight + 12
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 60
        ShadowBox { box: jumpFill; radius: 18; blur: 10; offsetY: 2; colour: Theme.shadowPopup }
        Rectangle {
            id: jumpFill
            anchors.fill: parent
            radius: 18
            color: Theme.chatJump
        }
        Text {
            id: jumpLabel
            anchors.centerIn: parent
            text: "↓ 新しいメッセージ"
            color: Theme.chatFill
            font.family: "Roboto"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: panel.chat.feed.scrollChatToBottom()
        }
    }

    CommandMenuPopup {
        id: menu
        objectName: "cmdPopupMenu"
        z: 100
        menu: panel.chat.menu
        anchors.right: parent.right
        anchors.rightMargin: 50
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 52
    }

    ChatFooter {
        id: footer
        objectName: "chatFooter"
        z: 10
        chat: panel.chat
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 1
        anchors.rightMargin: 1
        anchors.bottomMargin: 1
    }

    Component.onCompleted: panel.chat.watchClicks(Window.window)
}
