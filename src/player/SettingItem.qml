import QtQuick
import QtQuick.Layouts
import Lumaflux.Ui

// One item of the settings grid: a heading row (its parts at the two ends)
// above the item's controls.
Rectangle {
    id: item
    property string heading: ""
    property string readout: ""
    property color readoutColor: Theme.textMain
    default property alias content: body.data

    color: Theme.insetFill
    radius: 14
    border.width: 1
    border.color: Theme.glassBorder
    implicitHeight: column.implicitHeight + 24
    // Equal columns: the grid's width shared out after its 14 px gaps.
    Layout.fillWidth: true
    Layout.preferredWidth: 240
    // Items of one row end at the same height, the tallest's.
    Layout.fillHeight: true

    ColumnLayout {
        id: column
        x: 14
        y: 12
        width: item.width - 28
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            visible: item.heading !== ""
            Text {
                text: item.heading
                font.pixelSize: 0.82 * Theme.rem
                font.weight: Font.DemiBold
                color: Theme.textMain
            }
            Item { Layout.fillWidth: true }
            Text {
                text: item.readout
                visible: item.readout !== ""
                font.pixelSize: 0.82 * Theme.rem
                font.weight: Font.DemiBold
                color: item.readoutColor
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 6
        }
    }
}
