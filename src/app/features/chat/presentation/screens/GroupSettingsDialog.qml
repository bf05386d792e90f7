import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material

// The frame of the group settings screen's dialogs: modal, centred, in the active theme.
Dialog {
    id: dialog

    property themeData theme: AppTheme.current

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(400, parent ? parent.width - 48 : 400)
    padding: 24
    topPadding: 8
    Material.theme: theme.materialTheme
    Material.accent: theme.primary
    Material.primary: theme.primary

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }

    background: Rectangle {
        color: dialog.theme.surface
        radius: 16
    }

    header: Label {
        visible: dialog.title.length > 0
        text: dialog.title
        color: dialog.theme.onSurface
        font.pixelSize: 20
        font.weight: Font.DemiBold
        padding: 24
        bottomPadding: 8
        wrapMode: Text.Wrap
    }
}
