import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Shapes
import Lumaflux.Player

// The left panel's card: the stage and the row of controls under it.
Rectangle {
    id: card
    required property PlayerSession session
    property real windowHeight: 720

    color: Theme.glassBg
    radius: 20
    border.width: 1
    border.color: Theme.glassBorder
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        Rectangle {
            id: stage
            objectName: "stage"
            width: parent.width
            height: Math.min(width * 9 / 16, card.windowHeight * 0.76)
            color: "black"
            radius: 16
            border.width: 1
            border.color: Theme.glassBorder
            clip: true

            Item {
                id: noVideoPlaceholder
                objectName: "noVideoPlaceholder"
                anchors.fill: parent
                anchors.margins: 1
                visible: card.session.placeholderVisible

                Shape {
                    anchors.fill: parent
                    readonly property real r: Math.sqrt(width * width + height * height) / 2
                    ShapePath {
                        strokeWidth: -1
                        fillGradient: RadialGradient {
                            centerX: noVideoPlaceholder.width / 2; centerY: noVideoPlaceholder.height / 2
                            centerRadius: placeholderShape.r
                            focalX: noVideoPlaceholder.width / 2; focalY: noVideoPlaceholder.height / 2
                            GradientStop { position: 0; color: "#1a2236" }
                            GradientStop { position: 0.8; color: "#080b14" }
                            GradientStop { position: 1; color: "#080b14" }
                        }
                        startX: 0; startY: 0
                        PathLine { x: noVideoPlaceholder.width; y: 0 }
                        PathLine { x: noVideoPlaceholder.width; y: noVideoPlaceholder.height }
                        PathLine { x: 0; y: noVideoPlaceholder.height }
                        PathLine { x: 0; y: 0 }
                    }
                    id: placeholderShape
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    Shape {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 48
                        height: 48
                        opacity: 0.4
                        ShapePath {
                            fillColor: Theme.textSub
                            strokeWidth: -1
                            scale: Qt.size(2, 2)
                            PathSvg { path: "M21 6.5l-4 4V7c0-.55-.45-1-1-1H3c-.55 0-1 .45-1 1v10c0 .55.45 1 1 1h13c.55 0 1-.45 1-1v-3.5l4 4c.39.39 1 .11 1-.45V6.95c0-.56-.61-.84-1-.45zM15 16H4V8h11v8z" }
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "NO VIDEO"
                        color: Theme.textSub
                        font.pixelSize: 1.5 * Theme.rem
                        font.weight: Font.Bold
                        font.letterSpacing: 0.08 * 1.5 * Theme.rem
                    }
                }
            }
        }

        Flow {
            id: controlsBar
            objectName: "controlsBar"
            width: parent.width
            spacing: 10

            Row {
                objectName: "videoInput"
                spacing: 8
                height: 34
                ThemedButton {
                    text: "ファイルを選択"
                    variant: "secondary"
                    fontRem: 0.8
                    verticalPadding: 6
                    horizontalPadding: 12
                    property string inputKind: "file"
                    onClicked: videoDialog.open()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.session.videoName === "" ? "選択されていません" : card.session.videoName
                    color: Theme.textSub
                    font.pixelSize: 0.85 * Theme.rem
                    width: Math.min(implicitWidth, 200)
                    elide: Text.ElideMiddle
                }
            }
            ToggleLabel {
                objectName: "ttsToggle"
                text: "🗣 読み上げ"
                checked: card.session.settings.speechOn
                onToggled: card.session.settings.speechOn = checked
            }
            ThemedComboBox {
                objectName: "ttsVoicePreset"
                model: card.session.settings.voiceOptions
                currentValueText: card.session.settings.voicePreset
                onPicked: value => card.session.settings.voicePreset = value
            }
            ThemedButton {
                objectName: "importJsonBtn"
                text: "JSONインポート"
                variant: "secondary"
                onClicked: jsonFileInput.open()
            }
            ThemedButton {
                objectName: "exportJsonBtn"
                text: "新API JSON保存"
                variant: "primary"
                onClicked: card.session.exportJson()
            }
            ThemedButton {
                objectName: "exportCsvBtn"
                text: "CSV保存"
                variant: "secondary"
                onClicked: card.session.exportCsv()
            }
            ThemedButton {
                objectName: "recBtn"
                text: "🎥 映像+音声+録画"
                variant: "danger"
            }
        }
    }

    FileDialog {
        id: videoDialog
        title: "動画ファイルを選択"
        nameFilters: ["動画ファイル (*.mp4 *.m4v *.mov *.webm *.mkv *.avi *.wmv *.flv *.ts *.mpg *.mpeg *.ogv *.3gp)", "すべてのファイル (*)"]
        onAccepted: card.session.openVideo(selectedFile)
    }
    FileDialog {
        id: jsonFileInput
        objectName: "jsonFileInput"
        title: "JSONファイルを選択"
        nameFilters: ["JSON (*.json)"]
        onAccepted: card.session.importCommentFile(selectedFile)
    }
}
