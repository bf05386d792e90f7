import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material

// The full-width green action button of the dark screens; `busy` swaps the label for a small
// white spinner and disables the button.
Button {
    id: button

    property bool busy: false
    property bool outlined: false

    enabled: !busy
    implicitHeight: 50
    font.pixelSize: 16
    font.weight: Font.DemiBold

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Text {
            id: label
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            font: button.font
            color: button.outlined ? (button.enabled ? DarkPalette.accent : DarkPalette.hint)
                                   : DarkPalette.text
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: 24
            height: 24
            // Material's indicator takes the accent colour; white reads on the green button.
            Material.accent: DarkPalette.text
        }
    }

    background: Rectangle {
        radius: 10
        color: button.outlined ? "transparent"
                               : (button.enabled || button.busy ? DarkPalette.accent
                                                                : Qt.darker(DarkPalette.accent, 1.6))
        opacity: button.busy ? 0.8 : 1
        border.width: button.outlined ? 1 : 0
        border.color: button.enabled ? DarkPalette.accent : DarkPalette.hint
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: DarkPalette.text
            opacity: button.down ? 0.15 : (button.hovered ? 0.06 : 0)
        }
    }
}
