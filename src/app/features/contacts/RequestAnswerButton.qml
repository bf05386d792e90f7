import QtQuick
import Corvella
import QtQuick.Controls

// "接受" (filled green) and "拒绝" (red outline) of a friend request tile.
Button {
    id: button

    property bool filled: true

    implicitWidth: 60
    implicitHeight: 36
    padding: 0
    topInset: 0
    bottomInset: 0

    contentItem: Text {
        text: button.text
        color: button.filled ? DarkPalette.text : DarkPalette.danger
        font.pixelSize: 14
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: button.filled ? DarkPalette.accent : "transparent"
        border.width: button.filled ? 0 : 1
        border.color: DarkPalette.danger
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: DarkPalette.text
            opacity: button.down ? 0.15 : (button.hovered ? 0.06 : 0)
        }
    }
}
