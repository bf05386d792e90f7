import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// No friends yet: a people icon, "暂无联系人" and the way to the user search.
Item {
    id: empty

    signal addFriend()

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 80
            height: 80
            radius: 20
            color: DarkPalette.panel
            MaterialIcon { anchors.centerIn: parent; glyph: "\ue7fb"; size: 40; color: DarkPalette.hint }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "暂无联系人"
            color: DarkPalette.secondaryText
            font.pixelSize: 15
        }
        Button {
            objectName: "addFriendButton"
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: 44
            leftPadding: 20
            rightPadding: 20
            onClicked: empty.addFriend()
            contentItem: Row {
                spacing: 8
                MaterialIcon { glyph: "\ue7fe"; size: 20; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "添加好友"
                    color: DarkPalette.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
            background: Rectangle {
                radius: 22
                color: parent.down ? Qt.darker(DarkPalette.accent, 1.2) : DarkPalette.accent
            }
        }
    }
}
