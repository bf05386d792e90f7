import QtQuick
import Corvella
import QtQuick.Controls

// A flat text action of a group settings dialog in the given colour.
Button {
    id: action

    property color tint

    flat: true
    font.pixelSize: 15
    font.weight: Font.DemiBold
    contentItem: Text {
        text: action.text
        font: action.font
        color: action.tint
        opacity: action.enabled ? 1 : 0.4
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
