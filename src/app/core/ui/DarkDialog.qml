import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material

// The frame every dialog of the dark look shares: modal, centred, panel colour, white title.
Dialog {
    id: dialog

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(400, parent ? parent.width - 48 : 400)
    padding: 24
    topPadding: 8
    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent

    // The dim behind the dialog stays dark whatever the window's theme.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    background: Rectangle {
        color: DarkPalette.panel
        radius: 16
    }

    header: Label {
        visible: dialog.title.length > 0
        text: dialog.title
        color: DarkPalette.text
        font.pixelSize: 20
        font.weight: Font.DemiBold
        padding: 24
        bottomPadding: 8
        wrapMode: Text.Wrap
    }
}
