import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Ui

// A slider in the accent colour, 6 px track.
Slider {
    id: slider
    property string inputKind: "range"
    property color accent: Theme.accentPink
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 6
        radius: 3
        color: Theme.sliderTrack
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 3
            color: slider.accent
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 14
        height: 14
        radius: 7
        color: slider.accent
    }
}
