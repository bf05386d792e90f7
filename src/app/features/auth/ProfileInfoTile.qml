import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// One line of the profile's details: label on the left, value in grey on the right, and a
// chevron when tapping it edits the value.
ItemDelegate {
    id: tile

    property string label
    property string value
    property bool tappable: true

    Layout.fillWidth: true
    enabled: tappable
    implicitHeight: 56
    leftPadding: 16
    rightPadding: 12

    contentItem: RowLayout {
        spacing: 12
        Label {
            text: tile.label
            color: DarkPalette.text
            font.pixelSize: 16
        }
        Label {
            objectName: "value"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: tile.value
            color: DarkPalette.secondaryText
            font.pixelSize: 15
            elide: Text.ElideRight
        }
        MaterialIcon {
            visible: tile.tappable
            glyph: "\ue5cc"
            color: DarkPalette.hint
            size: 22
        }
    }
}
