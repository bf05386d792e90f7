import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// One action of the profile page: a tinted icon, its title and a chevron.
ItemDelegate {
    id: tile

    property string glyph
    property color tint: DarkPalette.accent
    property color titleTint: DarkPalette.text
    property string title

    Layout.fillWidth: true
    implicitHeight: 56
    leftPadding: 16
    rightPadding: 12

    contentItem: RowLayout {
        spacing: 16
        MaterialIcon {
            glyph: tile.glyph
            color: tile.tint
            size: 24
        }
        Label {
            Layout.fillWidth: true
            text: tile.title
            color: tile.titleTint
            font.pixelSize: 16
        }
        MaterialIcon {
            glyph: "\ue5cc"
            color: DarkPalette.hint
            size: 22
        }
    }
}
