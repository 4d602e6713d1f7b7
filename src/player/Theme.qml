pragma Singleton
import QtQuick

// The theme's colours, faces and sizes, defined once.
QtObject {
    readonly property color glassBg: Qt.rgba(1, 1, 1, 0.06)
    readonly property color glassBgHover: Qt.rgba(1, 1, 1, 0.12)
    readonly property color glassBorder: Qt.rgba(1, 1, 1, 0.14)
    readonly property color glassBorderLight: Qt.rgba(1, 1, 1, 0.34)
    readonly property int glassBlur: 28
    readonly property color accentPink: "#fb7185"
    readonly property color accentPurple: "#818cf8"
    readonly property color accentCyan: "#2dd4bf"
    readonly property color textMain: "#f8fafc"
    readonly property color textSub: "#94a3b8"

    readonly property color pageBase: "#05070d"
    readonly property color pageGlow: "#131a2c"
    readonly property color fieldFill: Qt.rgba(0, 0, 0, 0.3)

    // 1 rem = 16 px.
    readonly property real rem: 16
    readonly property string pageFont: "Plus Jakarta Sans"
    // The logo file is 6143 x 1370 pixels; the header shows it at most 40 px
    // high, the title card at most 60 px.
    readonly property real logoAspect: 6143 / 1370
    readonly property int logoHeaderHeight: 40
    readonly property int logoTitleHeight: 60

    readonly property int easeMs: 250
    readonly property int narrowWidth: 900
}
