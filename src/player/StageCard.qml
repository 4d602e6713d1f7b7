import QtQuick
import QtQuick.Dialogs
import Lumaflux.Player
import Lumaflux.Ui

// The left panel's card: the stage and the row of controls under it.
Rectangle {
    id: card
    required property PlayerSession session
    property real windowHeight: 720
    // The height the card may take without its control row leaving the
    // window; unlimited where the page scrolls.
    property real roomHeight: Infinity
    // The layer over the whole window that the stage moves into in full screen.
    property Item fullscreenHost: null

    color: Theme.glassBg
    radius: 20
    border.width: 1
    border.color: Theme.glassBorder
    implicitHeight: column.implicitHeight + 32
    ShadowBox { radius: 20; blur: 48; offsetY: 18; colour: Theme.shadowCard } // the glass shadow

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        Item {
            id: stageSlot
            width: parent.width
            // The stage gives up height before its control row is cut off.
            height: Math.max(0, Math.min(width * 9 / 16, card.windowHeight * 0.76,
                                         card.roomHeight - 32 - column.spacing - controlsBar.height))

            ShadowBox {
                box: stageView
                visible: !stageView.controller.fullscreen && stageView.parent === stageSlot
                radius: 16
                blur: 36
                offsetY: 12
                colour: Theme.shadowDeep
            }
            Stage {
                id: stageView
                width: stageSlot.width
                height: stageSlot.height
                session: card.session
                states: State {
                    name: "fullscreen"
                    when: card.session.stage.fullscreen && card.fullscreenHost !== null
                    // qmllint disable type
                    ParentChange { target: stageView; parent: card.fullscreenHost; x: 0; y: 0 } // x and y are scripts: 6.4's qmllint misreads them
                    // qmllint enable type
                    PropertyChanges { target: stageView; width: card.fullscreenHost.width; height: card.fullscreenHost.height }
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
                    objectName: "videoFileName"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: card.session.videoName === "" ? "選択されていません" : card.session.videoName
                    color: Theme.textSub
                    font.pixelSize: 0.85 * Theme.rem
                    // A fixed width: the buttons after it keep their places whatever the name.
                    width: 140
                    elide: Text.ElideMiddle
                    // The name is part of the file input: a click on it opens the chooser too.
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: videoDialog.open()
                    }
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
                text: card.session.recorder.buttonText
                variant: "danger"
                solidDanger: card.session.recorder.isRecording
                onClicked: card.session.recorder.recButtonClicked()
            }
        }
    }

    FileDialog {
        id: videoDialog
        objectName: "videoDialog"
        currentFolder: card.session.videoFolder
        title: "動画ファイルを選択"
        nameFilters: ["動画ファイル (*.mp4 *.m4v *.mov *.webm *.mkv *.avi *.wmv *.flv *.ts *.mpg *.mpeg *.ogv *.3gp)", "すべてのファイル (*)"]
        onAccepted: card.session.openVideo(selectedFile)
    }
    FileDialog {
        id: jsonFileInput
        objectName: "jsonFileInput"
        title: "JSONファイルを選択"
        currentFolder: card.session.commentFolder
        nameFilters: ["コメントファイル (*.json *.xml)", "JSON (*.json)", "XML (*.xml)", "すべてのファイル (*)"]
        onAccepted: card.session.importCommentFile(selectedFile)
    }
}
