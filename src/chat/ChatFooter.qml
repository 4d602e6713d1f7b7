import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Chat
import Lumaflux.Ui

// The chat's input footer: the chat input with the command-menu button at its
// right end, and the heart button.
Rectangle {
    id: footer
    required property LiveChat chat

    readonly property string smileIcon: "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8zm3.5-9c.83 0 1.5-.67 1.5-1.5S16.33 8 15.5 8 14 8.67 14 9.5s.67 1.5 1.5 1.5zm-7 0c.83 0 1.5-.67 1.5-1.5S9.33 8 8.5 8 7 8.67 7 9.5 7.67 11 8.5 11zm3.5 6.5c2.33 0 4.31-1.46 5.11-3.5H6.89c.8 2.04 2.78 3.5 5.11 3.5z"
    readonly property string heartIcon: "M12 21.35l-1.45-1.32C5.4 15.36 2 12.28 2 8.5 2 5.42 4.42 3 7.5 3c1.74 0 3.41.81 4.5 2.09C13.09 3.81 14.76 3 16.5 3 19.58 3 22 5.42 22 8.5c0 3.78-3.4 6.86-8.55 11.54L12 21.35z"

    implicitHeight: 36 + 20
    color: "transparent"
    Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top; height: 1; color: Theme.chatDivider }

    Rectangle {
        id: wrapper
        objectName: "chatInputWrapper"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: heartButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 0.5
        height: 36
        radius: 18
        color: Theme.chatInputFill
        border.width: 1
        border.color: Theme.chatEdge

        EmojiTextField {
            id: input
            objectName: "ytChatInput"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: cmdButton.left
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "チャット..."
            placeholderTextColor: Theme.chatPlaceholder
            color: Theme.white
            font.family: "Roboto"
            font.pixelSize: 13
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            // Enter posts and always empties the input.
            onAccepted: footer.send()
        }

        Button {
            id: cmdButton
            objectName: "openCmdMenuBtn"
            property bool keepsCommandMenu: true
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            padding: 0
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "コマンドメニュー"
            Accessible.name: "コマンドメニュー"
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            contentItem: Item {
                SvgIcon {
                    anchors.centerIn: parent
                    path: footer.smileIcon
                    color: cmdButton.hovered ? Theme.white : Theme.chatMuted
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
            }
            background: Rectangle {
                radius: 14
                color: cmdButton.hovered ? Theme.chatIconHover : Theme.chatIconFill
                Behavior on color { ColorAnimation { duration: 200 } }
            }
            onClicked: footer.chat.menu.toggle()
        }
    }

    Button {
        id: heartButton
        objectName: "sendHeartBtn"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: wrapper.verticalCenter
        width: 36
        height: 36
        padding: 0
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "ハート送信"
        Accessible.name: "ハート送信"
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        contentItem: Item {
            SvgIcon {
                anchors.centerIn: parent
                path: footer.heartIcon
                color: Theme.chatText
            }
        }
        background: Rectangle {
            radius: 18
            color: heartButton.hovered ? Theme.chatButtonHover : Theme.chatButtonFill
            border.width: 1
            border.color: Theme.chatButtonBorder
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        onClicked: footer.chat.sendHeart()
    }

    function send() {
        const text = input.text
        input.clear()
        footer.chat.postNewComment(text)
    }
}
