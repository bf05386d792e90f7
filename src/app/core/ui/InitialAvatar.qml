import QtQuick
import Corvella

// An avatar without a picture: the name's first letter on a palette colour.
Rectangle {
    id: avatar

    enum Shape { Square, RoundedSquare, Circle }

    property string name
    property int paletteIndex: 0
    property int shape: InitialAvatar.Circle
    property real size: 44

    width: size
    height: size
    radius: shape === InitialAvatar.Circle ? size / 2
                                           : shape === InitialAvatar.RoundedSquare ? size / 5 : 0
    color: AvatarInitials.colorAt(paletteIndex)

    Text {
        anchors.centerIn: parent
        text: AvatarInitials.letterOf(avatar.name)
        color: DarkPalette.text
        font.pixelSize: avatar.size * 0.42
        font.weight: Font.DemiBold
    }
}
