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
        width: combo.width
        contentItem: Text {
            text: modelData.label
            color: Theme.white
            font: combo.font
            verticalAlignment: Text.AlignVCenter
        }
        highlighted: combo.highlightedIndex === index
        background: Rectangle { color: highlighted ? Theme.listHighlight : "transparent" }
    }
}
