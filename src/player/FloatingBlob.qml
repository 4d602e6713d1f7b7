import QtQuick

// One heavily blurred colour disc drifting through three key states for ever:
// still, then 80 px right and 50 px down at 1.1 times its size, then 40 px
// left and 90 px down at 0.95; 20 s a pass, back and forth, easing in and out.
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

    // The blurred disc, computed once on the CPU at a quarter of its size (the
    // blur leaves nothing finer) and stretched back: no shader, no per-frame blur.
    Image {
        anchors.centerIn: parent
        width: blob.size + 6 * blob.blur
        height: width
        smooth: true
        cache: true
        source: "image://looks/disc/" + blob.size + "/" + blob.blur + "/" + blob.hex(blob.innerColor) + "/" + blob.hex(blob.outerColor)
    }
    function hex(c) {
        const part = v => ("0" + Math.round(v * 255).toString(16)).slice(-2)
        return part(c.a) + part(c.r) + part(c.g) + part(c.b)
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
