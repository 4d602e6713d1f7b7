import QtQuick
import Lumaflux.Ui

// A box's soft shadow, as a page gives one (offset down, blur radius, colour;
// drawn outside the box only), blurred once on the CPU: stretched from a
// nine-slice picture, or for a box too small to slice, made at its size.
// Placed in the box (drawn under it) or beside it (then name the box).
Item {
    id: shadow
    property Item box: parent
    property real radius: 0
    property real blur: 0     // the blur radius; the Gaussian's deviation is half of it
    property real offsetY: 0
    property color colour: Theme.shadowDeep
    readonly property real sigma: blur / 2
    readonly property int pad: Math.ceil(3 * sigma) + 1
    readonly property int slice: Math.round(radius) + 2 * pad
    readonly property bool sliced: box.width >= 2 * (Math.round(radius) + pad) + 2
                                   && box.height >= 2 * (Math.round(radius) + pad) + 2
    // The colour goes into the picture's name as aarrggbb, without the "#".
    readonly property string look: Math.round(radius) + "/" + sigma + "/" + Math.round(offsetY) + "/"
                                   + String(colour).slice(1)

    x: (box === parent ? 0 : box.x) - pad
    y: (box === parent ? 0 : box.y) + offsetY - pad
    width: box.width + 2 * pad
    height: box.height + 2 * pad
    z: -1
    enabled: false

    BorderImage {
        anchors.fill: parent
        visible: shadow.sliced
        source: shadow.sliced ? "image://looks/shadow/" + shadow.look : ""
        border.left: shadow.slice
        border.right: shadow.slice
        border.top: shadow.slice
        border.bottom: shadow.slice
        smooth: true
        cache: true
    }
    Image {
        anchors.fill: parent
        visible: !shadow.sliced
        source: !shadow.sliced && shadow.box.width > 0 && shadow.box.height > 0
            ? "image://looks/boxshadow/" + Math.round(shadow.box.width) + "/" + Math.round(shadow.box.height) + "/" + shadow.look
            : ""
        smooth: true
        cache: true
    }
}
