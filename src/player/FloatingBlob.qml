import QtQuick
import QtQuick.Shapes

// One heavily blurred colour disc drifting through three key states for ever:
// still, then 80 px right and 50 px down at 1.1 times its size, then 40 px
// left and 90 px down at 0.95; 20 s a pass, back and forth, easing in and out.
// The blur is drawn into the gradient: the disc's edge fades out over about
// two blur widths instead of being blurred each frame.
Item {
    id: blob
    property real size: 580
    property color innerColor
    property color outerColor
    property bool startsHalfway: false
    readonly property real blur: 110

    width: size
    height: size
    z: 0
    enabled: false // pointer input never reaches the blobs

    property real shiftX: startsHalfway ? 80 : 0
    property real shiftY: startsHalfway ? 50 : 0
    property real zoom: startsHalfway ? 1.1 : 1
    transform: [
        Scale { origin.x: blob.size / 2; origin.y: blob.size / 2; xScale: blob.zoom; yScale: blob.zoom },
        Translate { x: blob.shiftX; y: blob.shiftY }
    ]

    Shape {
        anchors.centerIn: parent
        width: blob.size + 4 * blob.blur
        height: width
        readonly property real c: width / 2
        readonly property real edge: blob.size / 2
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: blobShape.c; centerY: blobShape.c; centerRadius: blobShape.c
                focalX: blobShape.c; focalY: blobShape.c
                GradientStop { position: 0; color: blob.innerColor }
                GradientStop {
                    position: Math.max(0.05, (blobShape.edge - blob.blur) / blobShape.c)
                    color: Qt.rgba(blob.outerColor.r, blob.outerColor.g, blob.outerColor.b, blob.outerColor.a * 0.85)
                }
                GradientStop {
                    position: blobShape.edge / blobShape.c
                    color: Qt.rgba(blob.outerColor.r, blob.outerColor.g, blob.outerColor.b, blob.outerColor.a * 0.5)
                }
                GradientStop { position: 1; color: "transparent" }
            }
            startX: 0; startY: 0
            PathLine { x: blobShape.width; y: 0 }
            PathLine { x: blobShape.width; y: blobShape.height }
            PathLine { x: 0; y: blobShape.height }
            PathLine { x: 0; y: 0 }
        }
        id: blobShape
    }

    component KeyState: ParallelAnimation {
        property real toX
        property real toY
        property real toZoom
        NumberAnimation { target: blob; property: "shiftX"; to: toX; duration: 10000; easing.type: Easing.InOutSine }
        NumberAnimation { target: blob; property: "shiftY"; to: toY; duration: 10000; easing.type: Easing.InOutSine }
        NumberAnimation { target: blob; property: "zoom"; to: toZoom; duration: 10000; easing.type: Easing.InOutSine }
    }

    SequentialAnimation {
        running: true
        loops: Animation.Infinite
        KeyState { toX: blob.startsHalfway ? -40 : 80; toY: blob.startsHalfway ? 90 : 50; toZoom: blob.startsHalfway ? 0.95 : 1.1 }
        KeyState { toX: blob.startsHalfway ? 80 : -40; toY: blob.startsHalfway ? 50 : 90; toZoom: blob.startsHalfway ? 1.1 : 0.95 }
        KeyState { toX: blob.startsHalfway ? 0 : 80; toY: blob.startsHalfway ? 0 : 50; toZoom: blob.startsHalfway ? 1 : 1.1 }
        KeyState { toX: blob.startsHalfway ? 80 : 0; toY: blob.startsHalfway ? 50 : 0; toZoom: blob.startsHalfway ? 1.1 : 1 }
    }
}
