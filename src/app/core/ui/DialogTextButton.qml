import QtQuick
import Corvella
import QtQuick.Controls

// A flat text action of a dialog in the given colour.
Button {
    id: action

    property color tint: DarkPalette.secondaryText

    flat: true
    font.pixelSize: 15
    font.weight: Font.DemiBold
    contentItem: Text {
        text: action.text
        font: action.font
        color: action.enabled ? action.tint : DarkPalette.hint
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: 8
        color: action.tint
        opacity: action.down ? 0.2 : (action.hovered ? 0.1 : 0)
    }
}
