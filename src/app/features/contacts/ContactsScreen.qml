import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The contacts tab: the new-friends tile with the waiting count, then the friends (or the
// empty state). Layout only; ContactsScreenState loads, counts and navigates.
Page {
    id: screen

    property alias screenState: contactsState

    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent
    background: Rectangle { color: DarkPalette.page }

    ContactsScreenState {
        id: contactsState
        apiClient: AppScope.apiClient
        webSocketService: AppScope.webSocketService
        router: AppScope.router
        Component.onCompleted: start()
    }

    header: ToolBar {
        Material.background: DarkPalette.panel
        Material.elevation: 0
        Label {
            anchors.centerIn: parent
            text: "联系人"
            color: DarkPalette.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        ToolButton {
            objectName: "addFriendAction"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            contentItem: MaterialIcon { glyph: "\ue7fe"; size: 24 }
            onClicked: contactsState.openSearch()
        }
    }

    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        visible: contactsState.isLoading
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 12
        visible: !contactsState.isLoading

        FriendRequestTile {
            objectName: "friendRequestTile"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            pendingCount: contactsState.pendingCount
            onClicked: contactsState.openFriendRequests()
        }

        ContactsEmptyState {
            objectName: "emptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: contactsState.friends.count === 0
            onAddFriend: contactsState.openSearch()
        }

        FriendListView {
            id: list
            objectName: "friendList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: contactsState.friends.count > 0
            model: contactsState.friends
            onRefreshRequested: contactsState.refresh()
            delegate: FriendTile {
                width: ListView.view.width - 32
                x: 16
                onClicked: contactsState.openChat(index)
            }
        }
    }
}
