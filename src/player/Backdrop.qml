import QtQuick
import QtQuick.Shapes
import Lumaflux.Player

// The page background: a deep navy radial glow above the top-left, and two
// large soft colour blobs drifting slowly behind everything.
Item {
    id: backdrop

    Rectangle { anchors.fill: parent; color: Theme.pageBase }

    Shape {
        anchors.fill: parent
        readonly property real cx: width * 0.2
        readonly property real cy: -height * 0.1
        // The radius reaches the farthest corner of the window.
        readonly property real reach: Math.sqrt(Math.pow(Math.max(cx, width - cx), 2) + Math.pow(height - cy, 2))
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: shape.cx; centerY: shape.cy; centerRadius: shape.reach
                focalX: shape.cx; focalY: shape.cy
                GradientStop { position: 0; color: Theme.pageGlow }
                GradientStop { position: 0.55; color: Theme.pageBase }
                GradientStop { position: 1; color: Theme.pageBase }
            }
            startX: 0; startY: 0
            PathLine { x: backdrop.width; y: 0 }
            PathLine { x: backdrop.width; y: backdrop.height }
            PathLine { x: 0; y: backdrop.height }
            PathLine { x: 0; y: 0 }
        }
        id: shape
    }

    FloatingBlob {
        objectName: "firstBlob"
        size: 580
        x: -110
        y: -110
        innerColor: Qt.rgba(251 / 255, 113 / 255, 133 / 255, 0.32)
        outerColor: Qt.rgba(129 / 255, 140 / 255, 248 / 255, 0.18)
        startsHalfway: false
    }
    FloatingBlob {
        objectName: "secondBlob"
        size: 680
        x: backdrop.width + 110 - size
        y: backdrop.height + 160 - size
        innerColor: Qt.rgba(45 / 255, 212 / 255, 191 / 255, 0.28)
        outerColor: Qt.rgba(99 / 255, 102 / 255, 241 / 255, 0.22)
        startsHalfway: true
    }
}
