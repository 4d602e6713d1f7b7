import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import Lumaflux.Player
import Lumaflux.Chat
import Lumaflux.Ui

// The title screen: a modal card over the whole window with every viewer
// setting, the chat preview and the searchable comment table.
Rectangle {
    id: overlay
    objectName: "titleModalOverlay"
    required property PlayerSession session
    readonly property SettingsController settings: session.settings

    // Over the page, which is drawn blurred by 20 px while this shows (Main.qml).
    color: Theme.modalShade
    z: 500
    opacity: session.titleVisible ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    // Clicks beside the card do nothing, and nothing passes through.
    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: wheel => wheel.accepted = true }

    Rectangle {
        id: card
        objectName: "titleCard"
        anchors.centerIn: parent
        width: Math.min(840, overlay.width * 0.94)
        height: Math.min(content.implicitHeight + 60, overlay.height * 0.9)
        color: Theme.modalFill
        radius: 28
        border.width: 1
        border.color: Theme.glassBorderLight
        ShadowBox { radius: 28; blur: 60; offsetY: 25; colour: Theme.shadowDeep }

        Flickable {
            id: scroller
            objectName: "titleScroller"
            anchors.fill: parent
            anchors.margins: 1
            contentHeight: content.implicitHeight + 60
            clip: true
            interactive: false // wheel and scroll bar; a mouse drag scrolls nothing
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            WheelScroller { flickable: scroller }

            ColumnLayout {
                id: content
                x: 29
                y: 29
                width: card.width - 60
                spacing: 20

                // Title block, centred in the card.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 4
                    // The logo, inverted and glowing, at most 60 px high; the
                    // gradient heading when the image cannot be had.
                    Item {
                        id: titleLogo
                        objectName: "titleLogo"
                        readonly property bool failed: titleLogoImg.status === Image.Error
                        readonly property int logoHeight: Math.min(Theme.logoTitleHeight, Math.floor(content.width / Theme.logoAspect))
                        visible: !failed
                        Layout.alignment: Qt.AlignHCenter
                        Layout.bottomMargin: 4 // 8 px under the logo with the column's spacing
                        implicitWidth: Math.round(logoHeight * Theme.logoAspect)
                        implicitHeight: logoHeight
                        Image {
                            id: titleLogoImg
                            objectName: "titleLogoImg"
                            readonly property real pixelRatio: Screen.devicePixelRatio
                            asynchronous: true // scaling and lighting the large file takes a moment
                            anchors.centerIn: parent
                            width: implicitWidth / pixelRatio
                            height: implicitHeight / pixelRatio
                            // Asked for once the card has its width.
                            source: titleLogo.logoHeight > 0 ? "image://logo/title/" + titleLogo.logoHeight + "/" + pixelRatio : ""
                        }
                    }
                    Text {
                        id: titleFallbackText
                        objectName: "titleFallbackText"
                        Layout.alignment: Qt.AlignHCenter
                        text: "ルマフラックスメーカー"
                        font.pixelSize: 1.6 * Theme.rem
                        font.weight: Font.Bold
                        color: Theme.white
                        visible: false // its font and text, drawn in the gradient below
                    }
                    GradientText {
                        objectName: "titleFallbackHeading"
                        visible: titleLogo.failed
                        Layout.alignment: Qt.AlignHCenter
                        text: titleFallbackText.text
                        font: titleFallbackText.font
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: "フォント、速度、ユーザーID、チャットプレビューを設定します"
                        font.pixelSize: 0.85 * Theme.rem
                        color: Theme.textSub
                    }
                }

                // Settings grid: as many columns of 240 px or more as fit.
                GridLayout {
                    id: grid
                    Layout.fillWidth: true
                    columns: Math.max(1, Math.floor((width + 14) / (240 + 14)))
                    columnSpacing: 14
                    rowSpacing: 14

                    SettingItem {
                        heading: "ユーザーID & プレミアム設定"
                        ThemedTextField {
                            objectName: "myUserIdInput"
                            Layout.fillWidth: true
                            fontRem: 0.82
                            placeholderText: "ユーザーIDを入力"
                            text: overlay.settings.myUserId
                            onTextChanged: overlay.settings.myUserId = text
                        }
                        ToggleLabel {
                            objectName: "myPremiumToggle"
                            fontRem: 0.82 // check-box labels inside settings items
                            font.weight: Font.DemiBold
                            Layout.topMargin: 4
                            text: "プレミアム会員バッジを表示"
                            verticalPadding: 4
                            horizontalPadding: 10
                            checked: overlay.settings.myPremium
                            onToggled: overlay.settings.myPremium = checked
                        }
                    }
                    SettingItem {
                        heading: "フォント方式"
                        ThemedComboBox {
                            objectName: "fontModeSelect"
                            Layout.fillWidth: true
                            model: overlay.settings.fontModeOptions
                            currentValueText: overlay.settings.fontMode
                            onPicked: value => overlay.settings.fontMode = value
                        }
                    }
                    SettingItem {
                        objectName: "presetFontWrapper"
                        heading: "使用フォント"
                        visible: !overlay.settings.fileFontShown
                        ThemedComboBox {
                            objectName: "fontSelect"
                            Layout.fillWidth: true
                            model: overlay.settings.fontOptions
                            currentValueText: overlay.settings.font
                            onPicked: value => overlay.settings.font = value
                        }
                    }
                    SettingItem {
                        objectName: "fileFontWrapper"
                        heading: "フォントファイル選択"
                        visible: overlay.settings.fileFontShown
                        Row {
                            spacing: 8
                            ThemedButton {
                                objectName: "fontFileInput"
                                property string inputKind: "file"
                                text: "ファイルを選択"
                                variant: "secondary"
                                fontRem: 0.8
                                verticalPadding: 4
                                horizontalPadding: 10
                                onClicked: fontDialog.open()
                            }
                            Text {
                                objectName: "fontFileName"
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: fontDialog.chosenName === "" ? "選択されていません" : fontDialog.chosenName
                                color: Theme.textSub
                                font.pixelSize: 0.8 * Theme.rem
                            }
                        }
                    }
                    SettingItem {
                        heading: "コメント速度: "
                        readout: overlay.settings.speedText
                        readoutColor: Theme.accentCyan
                        ThemedSlider {
                            objectName: "commentSpeedRange"
                            Layout.fillWidth: true
                            accent: Theme.accentCyan
                            from: 0.5
                            to: 2.0
                            stepSize: 0.1
                            snapMode: Slider.SnapAlways
                            value: overlay.settings.commentSpeed
                            onMoved: overlay.settings.commentSpeed = value
                        }
                    }
                    SettingItem {
                        heading: "文字の縁取り幅: "
                        readout: overlay.settings.outlineText
                        readoutColor: Theme.accentPink
                        ThemedSlider {
                            objectName: "strokeWidthRange"
                            Layout.fillWidth: true
                            from: 0
                            to: 16
                            stepSize: 1
                            snapMode: Slider.SnapAlways
                            value: overlay.settings.outlineWidth
                            onMoved: overlay.settings.outlineWidth = Math.round(value)
                        }
                    }
                    SettingItem {
                        heading: "特殊縁取り"
                        ThemedComboBox {
                            objectName: "strokeEffectSelect"
                            Layout.fillWidth: true
                            model: overlay.settings.outlineStyleOptions
                            currentValueText: overlay.settings.outlineStyle
                            onPicked: value => overlay.settings.outlineStyle = value
                        }
                    }
                    SettingItem {
                        heading: "テキスト特殊エフェクト"
                        ThemedComboBox {
                            objectName: "textEffectSelect"
                            Layout.fillWidth: true
                            model: overlay.settings.textEffectOptions
                            currentValueText: overlay.settings.textEffect
                            onPicked: value => overlay.settings.textEffect = value
                        }
                    }
                    SettingItem {
                        heading: "投稿コマンド (自動連動)"
                        ThemedTextField {
                            objectName: "cmdInput"
                            Layout.fillWidth: true
                            fontRem: 0.82
                            placeholderText: "184"
                            text: overlay.settings.commandText
                            onTextChanged: overlay.settings.commandText = text
                        }
                    }
                    SettingItem {
                        heading: "デフォルト文字色"
                        Row {
                            spacing: 10
                            Rectangle {
                                objectName: "defaultColorPicker"
                                property string inputKind: "color"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 40
                                height: 30
                                radius: 8
                                color: Theme.insetFill
                                border.width: 1
                                border.color: Theme.glassBorder
                                Rectangle { anchors.fill: parent; anchors.margins: 3; radius: 5; color: overlay.settings.defaultColor }
                                HoverHandler { cursorShape: Qt.PointingHandCursor }
                                TapHandler { onTapped: colorDialog.open() }
                            }
                            ToggleLabel {
                                objectName: "forceColorToggle"
                                fontRem: 0.82 // check-box labels inside settings items
                                font.weight: Font.DemiBold
                                text: "強制適用"
                                verticalPadding: 4
                                horizontalPadding: 10
                                checked: overlay.settings.forceColor
                                onToggled: overlay.settings.forceColor = checked
                            }
                        }
                    }
                    SettingItem {
                        heading: "チャット表示名設定"
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            ToggleLabel {
                                objectName: "chatIdNameToggle"
                                fontRem: 0.82 // check-box labels inside settings items
                                font.weight: Font.DemiBold
                                text: "IDを名前にする"
                                verticalPadding: 4
                                horizontalPadding: 10
                                checked: overlay.settings.chatIdAsName
                                onToggled: overlay.settings.chatIdAsName = checked
                            }
                            ThemedButton {
                                objectName: "chatGenNameBtn"
                                text: "ランダム名生成"
                                variant: "secondary"
                                fontRem: 0.78
                                verticalPadding: 4
                                horizontalPadding: 10
                                // Made-up names for every line; the button lets go of the keys.
                                onClicked: {
                                    overlay.settings.chatIdAsName = false
                                    focus = false
                                }
                            }
                        }
                    }
                    SettingItem {
                        heading: "コメント不透明度: "
                        readout: overlay.session.display.opacityText
                        readoutColor: Theme.accentCyan
                        ThemedSlider {
                            objectName: "commentOpacityRange"
                            Layout.fillWidth: true
                            accent: Theme.accentCyan
                            from: 10
                            to: 100
                            stepSize: 5
                            snapMode: Slider.SnapAlways
                            value: overlay.session.display.opacityPercent
                            onMoved: overlay.session.display.opacityPercent = Math.round(value)
                        }
                    }
                    SettingItem {
                        heading: "表示エリア"
                        ThemedComboBox {
                            objectName: "displayAreaSelect"
                            Layout.fillWidth: true
                            model: overlay.session.display.areaOptions
                            currentValueText: overlay.session.display.area
                            onPicked: value => overlay.session.display.area = value
                        }
                    }
                    SettingItem {
                        heading: "同時表示数の上限: "
                        readout: overlay.session.display.maxOnScreenText
                        ThemedSlider {
                            objectName: "maxCommentsRange"
                            Layout.fillWidth: true
                            from: 0
                            to: overlay.session.display.maxOnScreenLimit
                            stepSize: 5
                            snapMode: Slider.SnapAlways
                            value: overlay.session.display.maxOnScreen
                            onMoved: overlay.session.display.maxOnScreen = Math.round(value)
                        }
                    }
                    SettingItem {
                        heading: "コメントの時間調整: "
                        readout: overlay.session.display.offsetText
                        readoutColor: Theme.accentCyan
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            ThemedButton {
                                objectName: "commentOffsetEarlier"
                                text: "−0.1"
                                variant: "secondary"
                                fontRem: 0.72
                                verticalPadding: 2
                                horizontalPadding: 6
                                onClicked: overlay.session.display.nudgeOffset(-1)
                            }
                            ThemedSlider {
                                objectName: "commentOffsetRange"
                                Layout.fillWidth: true
                                accent: Theme.accentCyan
                                from: -overlay.session.display.offsetLimit
                                to: overlay.session.display.offsetLimit
                                stepSize: 0.1
                                snapMode: Slider.SnapAlways
                                value: overlay.session.display.offsetSeconds
                                onMoved: overlay.session.display.offsetSeconds = value
                            }
                            ThemedButton {
                                objectName: "commentOffsetLater"
                                text: "+0.1"
                                variant: "secondary"
                                fontRem: 0.72
                                verticalPadding: 2
                                horizontalPadding: 6
                                onClicked: overlay.session.display.nudgeOffset(1)
                            }
                        }
                    }
                    FilterSettingItem {
                        Layout.columnSpan: grid.columns
                        filters: overlay.session.filters
                    }
                    RowLayout {
                        Layout.columnSpan: grid.columns
                        Layout.fillWidth: true
                        Item { Layout.fillWidth: true }
                        ThemedButton {
                            objectName: "resetSettingsBtn"
                            text: "初期設定に戻す"
                            variant: "secondary"
                            fontRem: 0.78
                            verticalPadding: 4
                            horizontalPadding: 10
                            // Every setting and filter as at the first start; the button lets go of the keys.
                            onClicked: {
                                overlay.session.resetSettings()
                                focus = false
                            }
                        }
                    }
                }

                // Chat preview.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    LabelText {
                        text: "💬 チャット表示プレビュー"
                        font.pixelSize: 0.82 * Theme.rem
                        font.weight: Font.DemiBold
                        color: Theme.accentCyan
                    }
                    Rectangle {
                        objectName: "chatPreviewBox"
                        Layout.fillWidth: true
                        height: 110
                        color: Theme.chatFill
                        radius: 12
                        border.width: 1
                        border.color: Theme.chatEdge
                        // A line taller than the box (a long user id) scrolls
                        // inside it and never spills over what follows.
                        Flickable {
                            id: previewScroller
                            objectName: "chatPreviewScroller"
                            anchors.fill: parent
                            anchors.margins: 1
                            clip: true
                            interactive: false // wheel and scroll bar, as on a page
                            boundsBehavior: Flickable.StopAtBounds
                            contentWidth: width
                            contentHeight: previewLine.height + 20
                            ScrollBar.vertical: ScrollBar {}
                            WheelScroller { flickable: previewScroller }
                            // The user's own line in the chat's look, with a fixed avatar, text and time.
                            ChatLine {
                                id: previewLine
                                objectName: "chatPreviewLine"
                                x: 9
                                y: 9
                                width: previewScroller.width - 18
                                height: implicitHeight
                                partPrefix: "preview"
                                avatarLetter: "M"
                                avatarColor: Theme.previewAvatar
                                name: overlay.settings.previewName
                                premium: overlay.settings.myPremium
                                body: "チャット表示のサンプルです！"
                                time: "00:15"
                            }
                        }
                    }
                }

                // Comment table.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: tableColumn.implicitHeight + 24
                    color: Theme.tableFill
                    radius: 14
                    border.width: 1
                    border.color: Theme.glassBorder
                    ColumnLayout {
                        id: tableColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 10
                        ThemedTextField {
                            objectName: "searchInput"
                            Layout.fillWidth: true
                            placeholderText: "コメント内容やユーザーIDで検索..."
                            onTextChanged: overlay.session.table.searchText = text
                        }
                        CommentTable {
                            Layout.fillWidth: true
                            session: overlay.session
                        }
                    }
                }

                ThemedButton {
                    id: startPlayerBtn
                    objectName: "startPlayerBtn"
                    Layout.fillWidth: true
                    text: "🎬 観賞を開始する"
                    variant: "start"
                    fontRem: 1
                    font.weight: Font.Bold
                    verticalPadding: 12
                    onClicked: overlay.session.closeTitleModal()
                }
            }
        }
    }

    FileDialog {
        id: fontDialog
        objectName: "fontDialog"
        property string chosenName: ""
        title: "フォントファイルを選択"
        currentFolder: overlay.session.fontFolder
        nameFilters: ["フォント (*.ttf *.otf *.woff *.woff2)", "すべてのファイル (*)"]
        onAccepted: {
            chosenName = String(selectedFile).split("/").pop()
            overlay.settings.loadFontFile(overlay.session.localPath(selectedFile))
        }
    }
    ColorDialog {
        id: colorDialog
        objectName: "colorDialog"
        selectedColor: overlay.settings.defaultColor
        onAccepted: overlay.settings.defaultColor = selectedColor
    }
}
