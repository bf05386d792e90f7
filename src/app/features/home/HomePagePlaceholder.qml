import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material

// A home tab page that is not built yet: the dark title bar with the page's title.
Page {
    id: page

    background: Rectangle { color: DarkPalette.page }

    header: ToolBar {
        Material.background: DarkPalette.panel
        Material.elevation: 0
        Label {
            anchors.centerIn: parent
            text: page.title
            color: DarkPalette.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }
}
