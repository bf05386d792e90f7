import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// One conversation of the list: avatar, name over the last message, unread badge.
ItemDelegate {
    id: tile

    required property int index
    required property string displayName
    required property string avatarUrl
    required property string initial
    required property color avatarColor
    required property string preview
    required property string badgeText

    implicitHeight: 74
    padding: 12

    background: Rectangle {
        radius: 12
        color: DarkPalette.panel
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: DarkPalette.text
            opacity: tile.down ? 0.08 : (tile.hovered ? 0.04 : 0)
        }
    }

    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            id: avatar
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            radius: 14
            color: tile.avatarColor
            Text {
                anchors.centerIn: parent
                // Stays under the picture, so a picture that fails to load leaves the letter.
                visible: picture.status !== Image.Ready
                text: tile.initial
                textFormat: Text.PlainText
                color: DarkPalette.text
                font.pixelSize: 18
                font.bold: true
            }
            Image {
                id: picture
                anchors.fill: parent
                visible: status === Image.Ready
                source: tile.avatarUrl
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            // Rounds the picture's corners: a frame in the card's colour whose inner edge is
            // the avatar's rounded outline (Qt 6.4 has no mask effect outside Qt5Compat).
            Rectangle {
                visible: picture.visible
                x: -6
                y: -6
                width: parent.width + 12
                height: parent.height + 12
                radius: parent.radius + 6
                color: "transparent"
                border.width: 6
                border.color: DarkPalette.panel
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                Layout.fillWidth: true
                text: tile.displayName
                color: DarkPalette.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Label {
                Layout.fillWidth: true
                text: tile.preview
                color: DarkPalette.secondaryText
                font.pixelSize: 13
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }

        Rectangle {
            objectName: "unreadBadge"
            visible: tile.badgeText.length > 0
            Layout.preferredHeight: 22
            Layout.preferredWidth: Math.max(22, badge.implicitWidth + 14)
            radius: 12
            color: DarkPalette.accent
            Text {
                id: badge
                anchors.centerIn: parent
                text: tile.badgeText
                color: DarkPalette.text
                font.pixelSize: 11
                font.bold: true
            }
        }
    }
}
