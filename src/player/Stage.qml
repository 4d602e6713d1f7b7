import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Lumaflux.Player
import Lumaflux.Ui

// The stage: the picture box with its placeholder, the center icon and the
// overlay control bar. Behaviour lives in the stage controller.
Rectangle {
    id: stage
    objectName: "stage"
    required property PlayerSession session
    readonly property StageController controller: session.stage
    readonly property string iconPlay: "M8 5v14l11-7z"
    readonly property string iconPause: "M6 5h4v14H6zM14 5h4v14h-4z"
    // The content is clipped to the inside of the rounded border.
    readonly property int borderWidth: controller.fullscreen ? 0 : 1
    readonly property real innerRadius: Math.max(0, radius - borderWidth)
    // Where the picture goes; the overlay renderer fills it.
    property alias frameBox: videoFrame

    color: Theme.black
    radius: controller.fullscreen ? 0 : 16
    clip: true

    // The border lies over the stage's own black, as a page draws it, and
    // nothing inside covers it.
    Rectangle {
        z: 10
        anchors.fill: parent
        color: "transparent"
        radius: stage.radius
        border.width: stage.borderWidth
        border.color: Theme.glassBorder
    }

    // Opaque black over all of the inside but the rounded corners: the scene
    // graph then skips everything behind the stage (the page, the blobs, the
    // card), which saves much of each frame where OpenGL has no graphics card.
    Rectangle {
        x: stage.borderWidth
        y: stage.borderWidth + stage.innerRadius
        width: stage.width - 2 * stage.borderWidth
        height: stage.height - 2 * (stage.borderWidth + stage.innerRadius)
        color: Theme.black
    }
    Rectangle {
        x: stage.borderWidth + stage.innerRadius
        y: stage.borderWidth
        width: stage.width - 2 * (stage.borderWidth + stage.innerRadius)
        height: stage.height - 2 * stage.borderWidth
        color: Theme.black
    }

    // The frame box, placed by the fitting; it fills the stage until then.
    Item {
        id: videoFrame
        objectName: "videoFrame"
        readonly property rect box: stage.session.frameBox
        readonly property bool fitted: box.width > 0 && box.height > 0
        x: stage.borderWidth + (fitted ? box.x : 0)
        y: stage.borderWidth + (fitted ? box.y : 0)
        width: fitted ? box.width : stage.width - 2 * stage.borderWidth
        height: fitted ? box.height : stage.height - 2 * stage.borderWidth
    }
    // Fitting follows every change of the stage's inner size.
    onWidthChanged: session.resizeCanvas(Qt.size(Math.floor(width - 2 * borderWidth), Math.floor(height - 2 * borderWidth)))
    onHeightChanged: session.resizeCanvas(Qt.size(Math.floor(width - 2 * borderWidth), Math.floor(height - 2 * borderWidth)))

    Item {
        id: noVideoPlaceholder
        objectName: "noVideoPlaceholder"
        anchors.fill: parent
        anchors.margins: stage.borderWidth
        visible: stage.controller.placeholderVisible

        Shape {
            id: placeholderShape
            anchors.fill: parent
            readonly property real r: Math.sqrt(width * width + height * height) / 2
            readonly property real cr: stage.innerRadius
            ShapePath {
                strokeWidth: -1
                fillGradient: RadialGradient {
                    centerX: placeholderShape.width / 2; centerY: placeholderShape.height / 2
                    centerRadius: placeholderShape.r
                    focalX: placeholderShape.width / 2; focalY: placeholderShape.height / 2
                    GradientStop { position: 0; color: Theme.stageGlowTop }
                    GradientStop { position: 0.8; color: Theme.stageGlowBottom }
                    GradientStop { position: 1; color: Theme.stageGlowBottom }
                }
                startX: placeholderShape.cr; startY: 0
                PathLine { x: placeholderShape.width - placeholderShape.cr; y: 0 }
                PathArc { x: placeholderShape.width; y: placeholderShape.cr; radiusX: placeholderShape.cr; radiusY: placeholderShape.cr }
                PathLine { x: placeholderShape.width; y: placeholderShape.height - placeholderShape.cr }
                PathArc { x: placeholderShape.width - placeholderShape.cr; y: placeholderShape.height; radiusX: placeholderShape.cr; radiusY: placeholderShape.cr }
                PathLine { x: placeholderShape.cr; y: placeholderShape.height }
                PathArc { x: 0; y: placeholderShape.height - placeholderShape.cr; radiusX: placeholderShape.cr; radiusY: placeholderShape.cr }
                PathLine { x: 0; y: placeholderShape.cr }
                PathArc { x: placeholderShape.cr; y: 0; radiusX: placeholderShape.cr; radiusY: placeholderShape.cr }
            }
        }
        Column {
            anchors.centerIn: parent
            spacing: 8
            Shape {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 48
                height: 48
                opacity: 0.4
                ShapePath {
                    fillColor: Theme.textSub
                    strokeWidth: -1
                    scale: Qt.size(2, 2)
                    PathSvg { path: "M21 6.5l-4 4V7c0-.55-.45-1-1-1H3c-.55 0-1 .45-1 1v10c0 .55.45 1 1 1h13c.55 0 1-.45 1-1v-3.5l4 4c.39.39 1 .11 1-.45V6.95c0-.56-.61-.84-1-.45zM15 16H4V8h11v8z" }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "NO VIDEO"
                color: Theme.textSub
                font.pixelSize: 1.5 * Theme.rem
                font.weight: Font.Bold
                font.letterSpacing: 0.08 * 1.5 * Theme.rem
            }
        }
    }

    // The composed picture (the video frame with its comments) stands above the
    // placeholder: comments at 0 s or before show before any video is opened.
    Item {
        x: videoFrame.x
        y: videoFrame.y
        width: videoFrame.width
        height: videoFrame.height
        OverlayItem {
            id: commentCanvas
            objectName: "commentCanvas"
            anchors.fill: parent
            clipBox: Qt.rect(stage.borderWidth - parent.x, stage.borderWidth - parent.y,
                             stage.width - 2 * stage.borderWidth, stage.height - 2 * stage.borderWidth)
            clipRadius: stage.innerRadius
            Component.onCompleted: stage.session.attachOverlay(commentCanvas)
        }
    }

    // Clicks and pointer moves anywhere on the stage; the control bar's own
    // area is told apart by the controller.
    MouseArea {
        id: stageArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: stage.controller.hideCursor ? Qt.BlankCursor : Qt.PointingHandCursor
        // A click on the picture gives the keys back to the window, as a click
        // on a page's plain content does.
        // The window is Main, whose function qmllint cannot see through Window.window.
        onPressed: stage.Window.window.focusKeyTarget() // qmllint disable type
        onClicked: mouse => stage.controller.stageClicked(controlBar.contains(mapToItem(controlBar, mouse.x, mouse.y)))
        onPositionChanged: mouse => stage.controller.pointerMoved(mapToGlobal(mouse.x, mouse.y))
        onContainsMouseChanged: {
            stage.controller.setPointerOverStage(containsMouse)
            if (!containsMouse)
                stage.controller.pointerLeftStage()
        }
    }

    // The center icon: pops and fades with each playback command, above the control bar.
    Item {
        id: centerPopupIcon
        objectName: "centerPopupIcon"
        z: 2
        anchors.centerIn: parent
        width: 84
        height: 84
        opacity: 0
        scale: 0.5
        ShadowBox { radius: 42; blur: 32; offsetY: 8; colour: Theme.shadowRound }
        // Frosted: what lies behind, blurred by 12 px, under the light fill.
        GlassPatch {
            objectName: "centerIconGlass"
            anchors.fill: parent
            source: commentCanvas
            blur: 12
            radius: 42
        }
        Rectangle {
            anchors.fill: parent
            radius: 42
            color: Theme.stageDisc
            border.width: 1
            border.color: Theme.glassBorderLight
        }
        Text {
            anchors.centerIn: parent
            text: stage.controller.centerSymbol
            color: Theme.white
            font.pixelSize: 2.2 * Theme.rem
        }
        ParallelAnimation {
            id: popAndFade
            NumberAnimation { target: centerPopupIcon; property: "opacity"; from: 1; to: 0; duration: 500; easing.type: Easing.Bezier; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] }
            NumberAnimation { target: centerPopupIcon; property: "scale"; from: 0.5; to: 1.4; duration: 500; easing.type: Easing.Bezier; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] }
        }
        Connections {
            target: stage.controller
            function onCenterAnimationStarted() { popAndFade.restart() }
        }
    }

    // The overlay control bar.
    Item {
        id: controlBar
        objectName: "canvasOverlayUi"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: stage.borderWidth
        height: bars.implicitHeight + 22 + 16
        opacity: stage.controller.controlBarVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

        // The buttons are frosted glass: the picture behind each, blurred by
        // the theme's glass blur, under the bar's shade and the button's fill.
        GlassPatch { objectName: "playBtnGlass"; source: commentCanvas; area: playBtn; blur: Theme.glassBlur; radius: 10 }
        GlassPatch { objectName: "fullscreenBtnGlass"; source: commentCanvas; area: fullscreenBtn; blur: Theme.glassBlur; radius: 10 }

        Rectangle {
            anchors.fill: parent
            // Only its lower corners show: the top of the shade is clear. A pixel
            // tighter than the picture's cut, so no sliver of picture peeks out
            // beside the shade's soft edge.
            radius: Math.max(0, stage.innerRadius - 1)
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.3; color: Theme.withAlpha(Theme.controlsShade, 0.3) }
                GradientStop { position: 1; color: Theme.withAlpha(Theme.controlsShade, 0.95) }
            }
        }
        HoverHandler {
            id: barHover
            onHoveredChanged: stage.controller.setPointerOverControlBar(hovered)
        }

        Column {
            id: bars
            x: 22
            y: 22
            width: parent.width - 44
            spacing: 12

            Row {
                width: parent.width
                spacing: 12
                Text {
                    id: currentTimeText
                    objectName: "currentTimeText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: stage.controller.currentTimeText
                    color: Theme.textMain
                    font.pixelSize: 0.85 * Theme.rem
                }
                Slider {
                    id: seekBar
                    objectName: "seekBar"
                    property string inputKind: "range"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - currentTimeText.width - durationTimeText.width - 24
                    from: 0
                    to: stage.controller.seekMaximum
                    stepSize: 0.1
                    value: stage.controller.seekValue
                    focusPolicy: Qt.StrongFocus
                    onPressedChanged: pressed ? stage.controller.seekPressed() : stage.controller.seekReleased()
                    onMoved: stage.controller.seekMovedByUser(value)
                    HoverHandler { cursorShape: stage.controller.hideCursor ? Qt.BlankCursor : Qt.PointingHandCursor }
                    background: Rectangle {
                        x: seekBar.leftPadding
                        y: seekBar.topPadding + seekBar.availableHeight / 2 - 3
                        width: seekBar.availableWidth
                        height: 6
                        radius: 3
                        color: Theme.seekTrack
                        Rectangle { width: seekBar.visualPosition * parent.width; height: 6; radius: 3; color: Theme.accentPink }
                    }
                    handle: Rectangle {
                        x: seekBar.leftPadding + seekBar.visualPosition * (seekBar.availableWidth - width)
                        y: seekBar.topPadding + seekBar.availableHeight / 2 - height / 2
                        width: 14
                        height: 14
                        radius: 7
                        color: Theme.accentPink
                    }
                }
                Text {
                    id: durationTimeText
                    objectName: "durationTimeText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: stage.controller.durationTimeText
                    color: Theme.textMain
                    font.pixelSize: 0.85 * Theme.rem
                }
            }
            Item {
                width: parent.width
                height: 34
                IconButton {
                    id: playBtn
                    objectName: "playBtn"
                    // Its clicks stay with it: an open command menu stays open.
                    property bool keepsCommandMenu: true
                    iconPath: stage.controller.showsPlayIcon ? stage.iconPlay : stage.iconPause
                    hideCursor: stage.controller.hideCursor
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "再生 / 一時停止 (Space)"
                    Accessible.name: "再生 / 一時停止"
                    onClicked: stage.controller.playButtonClicked()
                    Connections {
                        target: stage.controller
                        function onPlayButtonFocusReleased() { playBtn.focus = false }
                    }
                }
                IconButton {
                    id: fullscreenBtn
                    objectName: "fullscreenBtn"
                    property bool keepsCommandMenu: true
                    anchors.right: parent.right
                    text: "⛶ フルスクリーン"
                    hideCursor: stage.controller.hideCursor
                    onClicked: stage.controller.fullscreenButtonClicked(stage.controller.fullscreen)
                }
            }
        }
    }
}
