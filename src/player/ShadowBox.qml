import QtQuick

// A box's soft shadow, as a page gives one (offset down, blur radius, colour;
// drawn outside the box only), stretched from one nine-slice picture that is
// blurred once on the CPU.
// Placed in the box (drawn under it) or beside it (then name the box).
BorderImage {
    id: shadow
    property Item box: parent
    property real radius: 0
    property real blur: 0     // the blur radius; the Gaussian's deviation is half of it
    property real offsetY: 0
    property string colour: "b3000000" // #aarrggbb without the #
    readonly property real sigma: blur / 2
    readonly property int pad: Math.ceil(3 * sigma) + 1
    readonly property int slice: Math.round(radius) + 2 * pad

    x: (box === parent ? 0 : box.x) - pad
    y: (box === parent ? 0 : box.y) + offsetY - pad
    width: box.width + 2 * pad
    height: box.height + 2 * pad
    z: -1
    enabled: false
    source: "image://looks/shadow/" + Math.round(radius) + "/" + sigma + "/" + Math.round(offsetY) + "/" + colour
    border.left: slice
    border.right: slice
    border.top: slice
    border.bottom: slice
    smooth: true
    cache: true
}
