import QtQuick
import Corvella

// Draws the current transient message at the bottom of the window. Exactly one lives in the
// root view; screens never show messages themselves but call the shared TransientMessages.
Item {
    id: host

    property TransientMessages messages

    anchors.fill: parent
    z: 1000

    Rectangle {
        id: bubble

        readonly property bool shown: host.messages !== null && host.messages.visible

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: shown ? 24 : 8
        width: Math.min(label.implicitWidth + 48, host.width - 32)
        height: label.implicitHeight + 28
        radius: 8
        color: host.messages && host.messages.success ? DarkPalette.accent : DarkPalette.danger
        opacity: shown ? 1 : 0
        visible: opacity > 0

        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 150 } }

        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, host.width - 80)
            text: host.messages ? host.messages.text : ""
            color: DarkPalette.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }
}
