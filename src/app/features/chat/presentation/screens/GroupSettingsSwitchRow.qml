import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// A setting with a title, a subtitle and a switch at the end.
SwitchDelegate {
    id: row

    property themeData theme: AppTheme.current
    property string subtitle

    Layout.fillWidth: true
    implicitHeight: 68
    leftPadding: 16
    rightPadding: 16

    contentItem: ColumnLayout {
        spacing: 2
        Label {
            Layout.fillWidth: true
            Layout.rightMargin: row.indicator.width + 8
            text: row.text
            color: row.theme.onSurface
            opacity: row.enabled ? 1 : 0.6
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            Layout.rightMargin: row.indicator.width + 8
            text: row.subtitle
            color: row.theme.onSurfaceVariant
            opacity: row.enabled ? 1 : 0.6
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
