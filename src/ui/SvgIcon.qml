import QtQuick
import QtQuick.Shapes
import Lumaflux.Ui

// An icon drawn from path data on a 24 x 24 grid.
Shape {
    id: icon
    property string path: ""
    property color color: Theme.white
    width: 20
    height: 20
    ShapePath {
        fillColor: icon.color
        strokeWidth: -1
        scale: Qt.size(icon.width / 24, icon.height / 24)
        PathSvg { path: icon.path }
    }
}
