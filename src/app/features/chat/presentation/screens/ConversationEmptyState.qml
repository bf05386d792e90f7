import QtQuick
import Corvella
import QtQuick.Controls

// What the conversation list shows when there is no conversation yet.
Column {
    spacing: 0

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 80
        height: 80
        radius: 20
        color: DarkPalette.panel
        MaterialIcon {
            anchors.centerIn: parent
            glyph: "\ue0b7"
            size: 40
            color: DarkPalette.hint
        }
    }
    Item { width: 1; height: 16 }
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "暂无消息"
        color: DarkPalette.secondaryText
        font.pixelSize: 16
    }
    Item { width: 1; height: 8 }
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "去联系人页面添加好友开始聊天吧"
        color: DarkPalette.hint
        font.pixelSize: 13
    }
}
