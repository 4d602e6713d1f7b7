import QtQuick
import Lumaflux.Ui

// A heading whose letters are filled with a 135° gradient from white through
// the pink accent to the cyan accent.
Canvas {
    id: canvas
    property string text: ""
    property font font
    implicitWidth: metrics.width + 4
    implicitHeight: metrics.height + 4

    TextMetrics { id: metrics; font: canvas.font; text: canvas.text }
    onTextChanged: requestPaint()
    onFontChanged: requestPaint()
    onWidthChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        // The 135° gradient line runs between the far corners.
        const gradient = ctx.createLinearGradient(w / 2 - (w + h) / 4, h / 2 - (w + h) / 4, w / 2 + (w + h) / 4, h / 2 + (w + h) / 4)
        gradient.addColorStop(0, Theme.white)
        gradient.addColorStop(0.5, Theme.accentPink)
        gradient.addColorStop(1, Theme.accentCyan)
        ctx.fillStyle = gradient
        ctx.font = (font.bold || font.weight >= Font.Bold ? "bold " : "") + font.pixelSize + "px sans-serif"
        ctx.textBaseline = "middle"
        ctx.textAlign = "center"
        ctx.fillText(text, w / 2, h / 2)
    }
}
