import QtQuick
import Lumaflux.Chat
import Lumaflux.Ui

// The command menu: three categories of chips; a chip click chooses its
// command (or clears it) and the command field follows.
Item {
    id: popup
    required property CommandMenu menu
    property bool keepsCommandMenu: true

    visible: menu.open
    width: Math.max(200, column.implicitWidth + 24)
    height: column.implicitHeight + 24

    ShadowBox { box: fill; radius: 14; blur: 30; offsetY: 10; colour: Theme.shadowPopup }
    Rectangle {
        id: fill
        anchors.fill: parent
        radius: 14
        color: Theme.popupFill
        border.width: 1
        border.color: Theme.glassBorderLight
    }
    // Clicks between the chips stay in the menu.
    MouseArea { anchors.fill: parent }

    Column {
        id: column
        x: 12
        y: 12
        width: popup.width - 24
        spacing: 8
        // Qt 6.4's qmllint takes the outer ids a delegate uses for unqualified
        // (6.5's ComponentBehavior pragma says they are bound); they are this file's.
        // qmllint disable unqualified
        Repeater {
            model: popup.menu.categories
            Column {
                id: category
                required property var modelData
                required property int index
                width: column.width
                spacing: 8
                Text {
                    topPadding: 2
                    text: category.modelData.label.toUpperCase()
                    color: Theme.textSub
                    font.family: "Roboto" // the chat panel's face
                    font.pixelSize: 10
                    font.bold: true
                }
                Flow {
                    objectName: "cmdChipGroup"
                    width: column.width
                    spacing: 5
                    Repeater {
                        model: category.modelData.chips
                        CommandChip {
                            required property string modelData
                            word: modelData
                            active: popup.menu.selectedCmds[category.index] === modelData
                            onClicked: popup.menu.clickChip(category.modelData.key, modelData)
                        }
                    }
                }
            }
        }
        // qmllint enable unqualified
    }
}
