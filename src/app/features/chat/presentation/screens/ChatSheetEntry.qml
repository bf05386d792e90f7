import QtQuick
import QtQuick.Controls
import Corvella

// One tappable row of the chat screen's sheets: an icon and a label, red when it destroys.
ItemDelegate {
    id: entry

    property string glyph
    property bool danger: false

    width: parent ? parent.width : implicitWidth
    height: visible ? 52 : 0
    leftPadding: 20

    contentItem: Row {
        spacing: 16
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: entry.glyph
            color: entry.danger ? DarkPalette.danger : DarkPalette.secondaryText
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            color: entry.danger ? DarkPalette.danger : DarkPalette.text
            font.pixelSize: 15
        }
    }
}
