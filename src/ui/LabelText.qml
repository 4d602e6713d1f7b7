import QtQuick
import Lumaflux.Ui

// A label of the interface ("🗣 読み上げ") whose leading emoji is drawn at the
// size of the letters beside it: Qt draws the colour face's pictures a sixth
// smaller than the text, and a browser does not.
Item {
    id: label
    property string text
    property font font
    property color color
    property int horizontalAlignment: Text.AlignLeft
    property real leftPadding: 0
    // A leading emoji outside the basic plane: a surrogate pair.
    readonly property int emojiLength: {
        const first = text.charCodeAt(0);
        return first >= 0xd800 && first < 0xdc00 && EmojiFace.family !== "" ? 2 : 0;
    }

    implicitWidth: leftPadding + row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: label.leftPadding
            + (label.horizontalAlignment === Text.AlignHCenter ? Math.round((label.width - label.leftPadding - width) / 2) : 0)
        Text {
            visible: label.emojiLength > 0
            anchors.verticalCenter: parent.verticalCenter
            text: label.text.slice(0, label.emojiLength)
            font.family: EmojiFace.family
            font.pixelSize: EmojiFace.pixelSize(label.font.pixelSize)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: label.text.slice(label.emojiLength)
            font: label.font
            color: label.color
            textFormat: Text.PlainText
        }
    }
}
