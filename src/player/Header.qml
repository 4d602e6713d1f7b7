import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Lumaflux.Player
import Lumaflux.Ui

// The bar at the top: the title link on the left, the settings button and the
// comment counters on the right, a gradient line along its bottom edge.
Rectangle {
    id: header
    required property PlayerSession session

    implicitHeight: row.implicitHeight + 20
    color: Theme.headerFill
    z: 10

    Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 1; color: Theme.glassBorder }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        y: parent.height - 1
        height: 2
        opacity: 0.85
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.accentPink }
            GradientStop { position: 0.5; color: Theme.accentPurple }
            GradientStop { position: 1; color: Theme.accentCyan }
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        anchors.leftMargin: 24
        anchors.rightMargin: 24

        // The logo, inverted and glowing; the heading stands in for it when
        // the image cannot be had.
        Item {
            id: headerTitleLink
            objectName: "headerTitleLink"
            readonly property bool logoFailed: headerTitleImg.status === Image.Error
            implicitWidth: logoFailed ? headerTextTitle.implicitWidth : Math.round(Theme.logoHeaderHeight * Theme.logoAspect)
            implicitHeight: logoFailed ? headerTextTitle.implicitHeight : Theme.logoHeaderHeight
            scale: titleHover.hovered ? 1.02 : 1
            Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

            // The image holds a margin for the glow around the logo; it is
            // drawn at its size in device pixels.
            Image {
                id: headerTitleImg
                objectName: "headerTitleImg"
                readonly property real pixelRatio: Screen.devicePixelRatio
                asynchronous: true // scaling and lighting the large file takes a moment
                anchors.centerIn: parent
                width: implicitWidth / pixelRatio
                height: implicitHeight / pixelRatio
                visible: !headerTitleLink.logoFailed
                source: "image://logo/header/" + Theme.logoHeaderHeight + "/" + pixelRatio
            }
            Text {
                id: headerTextTitle
                objectName: "headerTextTitle"
                visible: headerTitleLink.logoFailed
                text: "ルマフラックスメーカー"
                font.pixelSize: 2 * Theme.rem
                font.bold: true
                color: Theme.textMain
            }
            HoverHandler { id: titleHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: header.session.openTitleModal() }
            ToolTip.visible: titleHover.hovered
            ToolTip.delay: 600
            ToolTip.text: "タイトル画面を開く"
        }

        Item { Layout.fillWidth: true }

        RowLayout {
            spacing: 14
            Layout.fillWidth: false
            ThemedButton {
                id: settingsButton
                objectName: "openSettingsBtn"
                text: "⚙ 設定・一覧"
                variant: "secondary"
                fontRem: 0.8
                verticalPadding: 5
                horizontalPadding: 12
                onClicked: header.session.openTitleModal()
            }
            // The two counters, one under the other when the bar is too narrow
            // for them side by side. Whether they wrap is decided from their
            // widths and the room alone, never from the Flow's own width: a
            // choice that changed the width it was made from would flip for ever.
            Flow {
                id: counters
                objectName: "headerCounters"
                readonly property real room: row.width - headerTitleLink.width - settingsButton.width - 2 * 14
                readonly property real sideBySide: totalRow.width + separator.advanceWidth + shownRow.width
                readonly property bool wrapped: sideBySide > room
                Layout.preferredWidth: wrapped ? Math.max(totalRow.width, shownRow.width) : sideBySide
                TextMetrics { id: separator; text: " | "; font.pixelSize: 0.85 * Theme.rem }
                Row {
                    id: totalRow
                    Text { text: "総コメント数: "; color: Theme.textSub; font.pixelSize: 0.85 * Theme.rem }
                    Text {
                        objectName: "totalCount"
                        text: header.session.table.totalCount
                        color: Theme.accentPink
                        font.pixelSize: 0.85 * Theme.rem
                        font.bold: true
                    }
                }
                Text { visible: !counters.wrapped; text: separator.text; color: Theme.textSub; font.pixelSize: 0.85 * Theme.rem }
                Row {
                    id: shownRow
                    Text { text: "表示中: "; color: Theme.textSub; font.pixelSize: 0.85 * Theme.rem }
                    Text {
                        objectName: "visibleCount"
                        text: header.session.table.visibleCount
                        color: Theme.accentCyan
                        font.pixelSize: 0.85 * Theme.rem
                        font.bold: true
                    }
                    // Only while the filters hide something.
                    Text {
                        visible: header.session.table.hiddenCount > 0
                        text: " (非表示: "
                        color: Theme.textSub
                        font.pixelSize: 0.85 * Theme.rem
                    }
                    Text {
                        objectName: "hiddenCount"
                        visible: header.session.table.hiddenCount > 0
                        text: header.session.table.hiddenCount
                        color: Theme.accentPurple
                        font.pixelSize: 0.85 * Theme.rem
                        font.bold: true
                    }
                    Text {
                        visible: header.session.table.hiddenCount > 0
                        text: ")"
                        color: Theme.textSub
                        font.pixelSize: 0.85 * Theme.rem
                    }
                }
            }
        }
    }
}
