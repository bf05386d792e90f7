import QtQuick
import Corvella
import QtQuick.Layouts

// The thin line between two lines of a profile card.
Rectangle {
    Layout.fillWidth: true
    Layout.leftMargin: 16
    implicitHeight: 1
    color: Qt.rgba(1, 1, 1, 0.08)
}
