import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaflux.Player
import Lumaflux.Chat
import Lumaflux.Ui

// The one window of the program: the header, the main row of the stage card
// and the chat panel, and the title screen over everything. Its size and
// title come from the application configuration.
Window {
    id: main
    objectName: "main"
    required property PlayerSession session
    readonly property bool narrow: width <= Theme.narrowWidth
    readonly property bool theaterMode: session.stage.theaterMode

    visible: true
    color: Theme.pageBase
    // Qt's own dialogs (files, colours) take the window's palette: dark, like the page.
    palette {
        window: Theme.panelSolid
        windowText: Theme.textMain
        base: Theme.paletteBase
        alternateBase: Theme.panelRaised
        text: Theme.textMain
        button: Theme.panelRaised
        buttonText: Theme.textMain
        brightText: Theme.white
        highlight: Theme.accentPurple
        highlightedText: Theme.white
        light: Theme.paletteLight
        midlight: Theme.paletteMidlight
        mid: Theme.panelRaised
        dark: Theme.paletteDark
        shadow: Theme.black
        placeholderText: Theme.textSub
        toolTipBase: Theme.panelRaised
        toolTipText: Theme.textMain
    }

    // Everything the title screen covers.
    Item {
    id: page
    anchors.fill: parent

    // The page's background and its drifting blobs, painted ten times a second.
    PageBackdrop {
        objectName: "pageBackdrop"
        anchors.fill: parent
        baseColour: Theme.pageBase
        glowColour: Theme.pageGlow
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Header {
            Layout.fillWidth: true
            session: main.session
        }

        // The main row: three shares of the free width to the stage card, one
        // to the chat panel (never under 280 px); stacked and scrolling in
        // narrow windows; the chat panel gone in theater mode.
        Flickable {
            id: mainLayout
            objectName: "mainLayout"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // Scrolled by wheel and scroll bar in narrow windows; a mouse drag scrolls nothing.
            interactive: false
            readonly property bool scrolls: main.narrow && contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: main.narrow ? stageColumn.height + (chatPanel.visible ? 18 + 420 : 0) + 36 : height
            ScrollBar.vertical: ScrollBar { policy: mainLayout.scrolls ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            WheelScroller { flickable: mainLayout; enabled: mainLayout.scrolls }

            readonly property real freeWidth: width - 36 - 18
            readonly property real chatWidth: main.theaterMode ? 0 : main.narrow ? width - 36 : Math.max(280, freeWidth / 4)
            readonly property real leftWidth: main.theaterMode || main.narrow ? width - 36 : freeWidth - chatWidth

            Item {
                id: leftPanel
                objectName: "leftPanel"
                x: 18
                y: 18
                width: mainLayout.leftWidth
                height: main.narrow ? stageColumn.height : mainLayout.height - 36
                clip: !main.narrow

                StageCard {
                    id: stageColumn
                    width: parent.width
                    session: main.session
                    windowHeight: main.height
                    roomHeight: main.narrow ? Infinity : leftPanel.height
                    fullscreenHost: fullscreenLayer
                }
            }

            ChatPanel {
                id: chatPanel
                objectName: "chatPanel"
                chat: main.session.chat
                visible: !main.theaterMode
                x: main.narrow ? 18 : leftPanel.x + leftPanel.width + 18
                y: main.narrow ? leftPanel.y + leftPanel.height + 18 : 18
                width: mainLayout.chatWidth
                height: main.narrow ? 420 : mainLayout.height - 36
            }
        }
    }

    // The stage shown full screen covers everything but the title screen.
    Item {
        id: fullscreenLayer
        anchors.fill: parent
        z: 100
    }
    }

    // The window's own key target, where keys go when no control takes them:
    // after a click on the stage or a table row, and when the title screen closes.
    Item {
        id: windowKeyTarget
        objectName: "windowKeyTarget"
    }
    function focusKeyTarget() {
        windowKeyTarget.forceActiveFocus()
    }
    Connections {
        target: main.session
        function onTitleVisibleChanged() {
            if (!main.session.titleVisible)
                main.focusKeyTarget()
        }
    }

    // Full screen is asked for by the stage's button; every change, also by
    // the exit key, is reported back to the stage. Leaving it returns the
    // window to the state it had before (maximised stays maximised).
    property bool maximisedBeforeFullScreen: false
    function enterFullScreen() {
        maximisedBeforeFullScreen = visibility === Window.Maximized
        showFullScreen()
    }
    function leaveFullScreen() {
        if (maximisedBeforeFullScreen)
            showMaximized()
        else
            showNormal()
    }
    Connections {
        target: main.session.stage
        function onFullscreenRequested(enter) {
            if (enter)
                main.enterFullScreen()
            else
                main.leaveFullScreen()
        }
    }
    onVisibilityChanged: visibility => main.session.stage.fullscreenStateChanged(visibility === Window.FullScreen)
    Shortcut {
        sequence: "Esc"
        enabled: main.visibility === Window.FullScreen
        onActivated: main.leaveFullScreen()
    }

    // A video or a comment file (or one of each) dropped anywhere on the window.
    DropArea {
        objectName: "fileDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            main.session.openDroppedFiles(drop.urls)
            drop.acceptProposedAction()
        }
    }

    // The page seen through the title screen, blurred by 20 px, fading in and
    // out with it.
    PageBlur {
        objectName: "titlePageBlur"
        anchors.fill: parent
        z: 499
        source: page
        blur: 20
        live: titleScreen.visible
        visible: titleScreen.visible
        opacity: titleScreen.opacity
    }

    TitleScreen {
        id: titleScreen
        anchors.fill: parent
        session: main.session
    }

    MessageBox {
        session: main.session
    }

    // The brief notice naming where a download was saved.
    Rectangle {
        objectName: "downloadNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        z: 600
        visible: main.session.noticeText !== ""
        width: noticeLabel.implicitWidth + 32
        height: noticeLabel.implicitHeight + 16
        radius: 10
        color: Theme.popupFill
        border.width: 1
        border.color: Theme.glassBorderLight
        Text {
            id: noticeLabel
            objectName: "noticeLabel"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: main.session.noticeText
            color: Theme.textMain
            font.pixelSize: 0.85 * Theme.rem
        }
    }
}
