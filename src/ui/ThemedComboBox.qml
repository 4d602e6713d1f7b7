import QtQuick
import QtQuick.Controls.Basic
import Lumaflux.Ui

// A drop-down choice over a list of {value, label} options, in the field look.
ComboBox {
    id: combo
    property string currentValueText: ""
    signal picked(string value)

    textRole: "label"
    valueRole: "value"
    font.pixelSize: 0.85 * Theme.rem
    currentIndex: Math.max(0, indexOfValue(currentValueText))
    onActivated: picked(currentValue)

    contentItem: Text {
        leftPadding: 12
        rightPadding: 6 // the control's own right padding already leaves room for the indicator
        text: combo.displayText
        font: combo.font
        color: Theme.white
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 34
        implicitWidth: 140
        radius: 10
        color: Theme.fieldFill
        border.width: 1
        border.color: combo.activeFocus ? Theme.glassBorderLight : Theme.glassBorder
    }
    popup.background: Rectangle {
        color: Theme.panelSolid
        radius: 10
        border.width: 1
        border.color: Theme.glassBorder
    }
    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        width: ListView.view.width // the popup's list, as wide as the box
        contentItem: Text {
            text: option.modelData.label
            color: Theme.white
            font: option.font // the box's, handed down through the popup
            verticalAlignment: Text.AlignVCenter
        }
        highlighted: ListView.isCurrentItem // the list follows the box's highlighted index
        background: Rectangle { color: option.highlighted ? Theme.listHighlight : "transparent" }
    }
}
