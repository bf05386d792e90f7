import QtQuick
import QtQuick.Controls

// Placeholder until the chat screen is built; takes the route's arguments already.
Page {
    property string conversationId: ""
    property string recipientName: ""
    property var recipientAvatar: null
    property string recipientId: ""
    property bool isGroup: false
    property var groupId: null
    property var announcement: null

    Label {
        anchors.centerIn: parent
        text: "ChatScreen " + recipientName
    }
}
