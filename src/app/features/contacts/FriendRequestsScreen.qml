import QtQuick
import QtQuick.Controls

// Placeholder until the screen is built.
Page {
    Label {
        anchors.centerIn: parent
        text: "FriendRequestsScreen"
    }
}
