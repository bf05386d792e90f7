import QtQuick
import Corvella
import QtQuick.Layouts

// One friend: picture (or initial on the position's colour), name, phone.
Rectangle {
    id: tile

    required property int index
    required property string name
    required property string letter
    required property string phone
    required property string avatar
    required property bool hasAvatar
    required property color avatarColor
    signal clicked()

    height: 74
    radius: 14
    color: DarkPalette.panel

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            radius: 14
            color: tile.avatarColor
            // The initial stays underneath the picture: an empty or unreachable address
            // shows the initial instead of a blank square.
            Text {
                anchors.centerIn: parent
                visible: picture.status !== Image.Ready
                text: tile.letter
                color: DarkPalette.text
                font.pixelSize: 18
                font.bold: true
            }
            Image {
                id: picture
                anchors.fill: parent
                visible: tile.hasAvatar && status === Image.Ready
                source: tile.hasAvatar ? tile.avatar : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: tile.name
                color: DarkPalette.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: tile.phone
                color: DarkPalette.secondaryText
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }

        MaterialIcon { glyph: "\ue5cc"; color: DarkPalette.hint; size: 24 }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked()
    }
}
