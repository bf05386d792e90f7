import QtQuick
import Corvella
import QtQuick.Layouts

// A rounded panel of the profile page; its children stack top to bottom.
Rectangle {
    id: card

    default property alias content: rows.data

    implicitHeight: rows.implicitHeight
    radius: 12
    color: DarkPalette.panel

    ColumnLayout {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
    }
}
