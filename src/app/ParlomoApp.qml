import QtQuick
import QtQuick.Controls

Window {
    visible: true
    width: 320; height: 200
    id: root
    Text {
        anchors.centerIn: parent
        text: "Corvella"
    }
}
