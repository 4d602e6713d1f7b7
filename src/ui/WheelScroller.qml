import QtQuick

// Scrolls a view by the mouse wheel and touchpad, as a desktop page does, for
// views that do not follow mouse drags like a touch screen (interactive:
// false). A turn with nothing left to scroll goes on to the view around it.
WheelHandler {
    required property Flickable flickable
    // The view moved by a turn of the wheel.
    signal scrolled()
    target: null
    onWheel: (event) => {
        const view = flickable
        const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 100
        const top = view.originY - view.topMargin
        const bottom = Math.max(top, view.originY + view.contentHeight + view.bottomMargin - view.height)
        const next = Math.max(top, Math.min(bottom, view.contentY - step))
        if (next === view.contentY) {
            event.accepted = false
            return
        }
        view.contentY = next
        scrolled()
    }
}
