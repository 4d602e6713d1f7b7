import QtQuick
import QtQuick.Layouts
import Lumaflux.Ui
import Lumaflux.Player

// The filters (NG): words, patterns and user ids, one a line, and the command
// words whose comments are hidden. Every edit shows at the next frame.
SettingItem {
    id: item
    required property FilterSettings filters
    heading: "NGフィルター (1行に1つ)"

    // A field's caption, cut short rather than widening its column.
    component Caption: Text {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        elide: Text.ElideRight
        font.pixelSize: 0.72 * Theme.rem
        color: Theme.textSub
    }

    GridLayout {
        Layout.fillWidth: true
        // Three columns when the item is wide enough, else one under the other.
        columns: Math.max(1, Math.min(3, Math.floor((item.width - 28 + 10) / (200 + 10))))
        columnSpacing: 10
        rowSpacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 200
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Caption { text: "NGワード (大小・全角半角を問わない)" }
            ThemedTextArea {
                objectName: "ngWordsInput"
                Layout.fillWidth: true
                placeholderText: "例: ネタバレ"
                text: item.filters.words
                onTextChanged: item.filters.words = text
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 200
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Caption { text: "NG正規表現" }
            ThemedTextArea {
                objectName: "ngPatternsInput"
                Layout.fillWidth: true
                placeholderText: "例: ^w+$"
                text: item.filters.patterns
                onTextChanged: item.filters.patterns = text
            }
            Text {
                objectName: "ngPatternError"
                Layout.fillWidth: true
                visible: text !== ""
                text: item.filters.patternError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.accentPink
                font.pixelSize: 0.72 * Theme.rem
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 200
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Caption { text: "NGユーザーID" }
            ThemedTextArea {
                objectName: "ngUserIdsInput"
                Layout.fillWidth: true
                placeholderText: "例: user_123"
                text: item.filters.userIds
                onTextChanged: item.filters.userIds = text
            }
        }
    }

    Caption { text: "NGコマンド" }
    Flow {
        objectName: "ngCommandToggles"
        Layout.fillWidth: true
        spacing: 6
        // Qt 6.4's qmllint takes the outer ids a delegate uses for unqualified
        // (6.5's ComponentBehavior pragma says they are bound); they are this file's.
        // qmllint disable unqualified
        Repeater {
            model: item.filters.commandChoices
            ToggleLabel {
                required property string modelData
                objectName: "ngCommand_" + modelData
                fontRem: 0.78
                text: modelData
                verticalPadding: 3
                horizontalPadding: 8
                checked: item.filters.commands.indexOf(modelData) >= 0
                onToggled: item.filters.setCommandHidden(modelData, checked)
            }
        }
        // qmllint enable unqualified
    }
}
