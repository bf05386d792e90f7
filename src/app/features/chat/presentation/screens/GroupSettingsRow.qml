import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// One tappable row of the screen or of its sheets and dialogs: optional icon, title, optional
// subtitle, optional trailing icon.
ItemDelegate {
    id: row

    property themeData theme: AppTheme.current
    property string glyph
    property color glyphColor: theme.onSurfaceVariant
    property color titleColor: theme.onSurface
    property string subtitle
    property string trailingGlyph
    property color trailingColor: theme.primary
    property bool bold: false

    Layout.fillWidth: true
    implicitHeight: subtitle.length > 0 ? 64 : 52
    leftPadding: 16
    rightPadding: 16

    contentItem: RowLayout {
        spacing: 16
        MaterialIcon {
            visible: row.glyph.length > 0
            glyph: row.glyph
            color: row.glyphColor
            size: 22
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.text
                color: row.titleColor
                font.pixelSize: 16
                font.bold: row.bold
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                color: row.theme.onSurfaceVariant
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        MaterialIcon {
            visible: row.trailingGlyph.length > 0
            glyph: row.trailingGlyph
            color: row.trailingColor
            size: 22
        }
    }
}
