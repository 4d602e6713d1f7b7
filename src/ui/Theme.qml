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
    readonly property color white: "#ffffff"
    readonly property color black: "#000000"

    // Panels: the header, the title card and its modal shade, popups, lists.
    readonly property color panelSolid: "#0f172a"
    readonly property color panelRaised: "#1e293b"
    readonly property color headerFill: Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.5)
    readonly property color popupFill: Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.95)
    readonly property color modalFill: Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.88)
    readonly property color modalShade: Qt.rgba(5 / 255, 7 / 255, 13 / 255, 0.85)
    readonly property color dimShade: Qt.rgba(0, 0, 0, 0.5)
    readonly property color insetFill: Qt.rgba(0, 0, 0, 0.3)
    readonly property color tableFill: Qt.rgba(0, 0, 0, 0.25)
    readonly property color rowHover: Qt.rgba(1, 1, 1, 0.06)
    readonly property color listHighlight: Qt.rgba(1, 1, 1, 0.08)
    readonly property color sliderTrack: Qt.rgba(1, 1, 1, 0.18)

    // The controls' own palette (dialogs and popups Qt draws).
    readonly property color paletteBase: "#111827"
    readonly property color paletteLight: "#334155"
    readonly property color paletteMidlight: "#273449"
    readonly property color paletteDark: "#0b1120"

    // Buttons: the pink-to-violet fill, rose for danger, and their glows.
    readonly property color buttonPink: "#ec4899"
    readonly property color buttonViolet: "#8b5cf6"
    readonly property color buttonRose: "#f43f5e"
    readonly property color buttonRoseDeep: "#e11d48"
    readonly property color iconButtonLifted: Qt.rgba(1, 1, 1, 0.25)

    // The stage: its empty picture, the centre symbol's disc, the controls.
    readonly property color stageGlowTop: "#1a2236"
    readonly property color stageGlowBottom: "#080b14"
    readonly property color stageDisc: Qt.rgba(1, 1, 1, 0.1)
    readonly property color controlsShade: Qt.rgba(9 / 255, 13 / 255, 22 / 255, 1)
    readonly property color seekTrack: Qt.rgba(1, 1, 1, 0.25)

    // The live chat, in a video site's dark chat colours.
    readonly property color chatFill: "#0f0f0f"
    readonly property color chatDivider: Qt.rgba(1, 1, 1, 0.1)
    readonly property color chatText: "#f1f1f1"
    readonly property color chatMuted: "#aaaaaa"
    readonly property color chatPlaceholder: "#888888"
    readonly property color chatScrollHandle: "#3f3f3f"
    readonly property color chatJump: "#3ea6ff"
    readonly property color chatLineHover: Qt.rgba(1, 1, 1, 0.06)
    readonly property color chatInputFill: Qt.rgba(1, 1, 1, 0.05)
    readonly property color chatEdge: Qt.rgba(1, 1, 1, 0.15)
    readonly property color chatButtonFill: Qt.rgba(1, 1, 1, 0.08)
    readonly property color chatButtonHover: Qt.rgba(1, 1, 1, 0.2)
    readonly property color chatButtonBorder: Qt.rgba(1, 1, 1, 0.12)
    readonly property color chatIconFill: Qt.rgba(1, 1, 1, 0)
    readonly property color chatIconHover: Qt.rgba(1, 1, 1, 0.15)
    readonly property color avatarFallback: "gray"
    readonly property color previewAvatar: Qt.hsla(200 / 360, 0.6, 0.4, 1) // the settings' sample line

    // Soft shadows and glows (ShadowBox colours).
    readonly property color shadowDeep: "#b3000000"
    readonly property color shadowCard: "#7a000000"
    readonly property color shadowPopup: "#99000000"
    readonly property color shadowRound: "#80000000"
    readonly property color shadowButton: "#33000000"
    readonly property color glowStart: "#66ec4899"
    readonly property color glowStartLifted: "#99ec4899"
    readonly property color glowPink: "#80ec4899"
    readonly property color glowRose: "#80f43f5e"
    readonly property color glowChip: "#d9fb7185"

    // A colour of the theme at another opacity.
    function withAlpha(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, alpha)
    }
    // The colour halfway between two, opacity too.
    function halfway(a, b) {
        return Qt.rgba((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2)
    }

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
