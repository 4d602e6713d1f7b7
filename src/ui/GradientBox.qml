import QtQuick
import QtQuick.Shapes
import Lumaflux.Ui

// A rounded box filled with a linear gradient laid out as a style sheet's
// angle gradient: 135 runs from the top-left corner to the bottom-right one.
Item {
    id: box
    property real radius: 0
    property real angle: 135
    property color startColor: Theme.white
    property color endColor: Theme.black
    property color midColor: Theme.halfway(startColor, endColor)
    property color borderColor: "transparent"
    property real borderWidth: 0

    // The gradient line through the centre whose ends meet the far corners.
    readonly property real _rad: angle * Math.PI / 180
    readonly property real _half: (Math.abs(width * Math.sin(_rad)) + Math.abs(height * Math.cos(_rad))) / 2
    readonly property real _dx: Math.sin(_rad) * _half
    readonly property real _dy: -Math.cos(_rad) * _half
    readonly property real _r: Math.min(radius, width / 2, height / 2)

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: box.borderColor
            strokeWidth: box.borderWidth
            fillGradient: LinearGradient {
                x1: box.width / 2 - box._dx
                y1: box.height / 2 - box._dy
                x2: box.width / 2 + box._dx
                y2: box.height / 2 + box._dy
                GradientStop { position: 0; color: box.startColor }
                GradientStop { position: 0.5; color: box.midColor }
                GradientStop { position: 1; color: box.endColor }
            }
            startX: box._r; startY: 0
            PathLine { x: box.width - box._r; y: 0 }
            PathArc { x: box.width; y: box._r; radiusX: box._r; radiusY: box._r }
            PathLine { x: box.width; y: box.height - box._r }
            PathArc { x: box.width - box._r; y: box.height; radiusX: box._r; radiusY: box._r }
            PathLine { x: box._r; y: box.height }
            PathArc { x: 0; y: box.height - box._r; radiusX: box._r; radiusY: box._r }
            PathLine { x: 0; y: box._r }
            PathArc { x: box._r; y: 0; radiusX: box._r; radiusY: box._r }
        }
    }
}
