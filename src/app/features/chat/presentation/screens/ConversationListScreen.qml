import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The "消息" tab: the conversation list with pull-to-refresh (also F5), the new-chat menu and
// the create-group dialog. Layout only; what is shown and when lives in
// ConversationListScreenState.
Page {
    id: screen

    property alias screenState: listState
    property alias newChatMenu: newChatSheet
    property alias createGroupDialog: groupDialog

    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent
    background: Rectangle { color: DarkPalette.page }

    ConversationListScreenState {
        id: listState
        apiClient: AppScope.apiClient
        webSocketService: AppScope.webSocketService
        router: AppScope.router
        messages: AppScope.messages
    }

    header: ToolBar {
        Material.background: DarkPalette.panel
        Material.elevation: 0
        Label {
            anchors.centerIn: parent
            text: "消息"
            color: DarkPalette.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        RowLayout {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            ToolButton {
                objectName: "searchButton"
                contentItem: MaterialIcon { glyph: "\ue8b6"; size: 24 }
                onClicked: listState.openUserSearch()
            }
            ToolButton {
                objectName: "newChatButton"
                contentItem: MaterialIcon { glyph: "\ue148"; size: 24 }
                onClicked: newChatSheet.open()
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Refresh, "Ctrl+R"]
        enabled: screen.visible && !listState.isLoading
        onActivated: listState.refresh()
    }

    BusyIndicator {
        objectName: "firstLoadIndicator"
        anchors.centerIn: parent
        visible: listState.isLoading
        running: visible
        Material.accent: DarkPalette.accent
    }

    ConversationEmptyState {
        objectName: "emptyState"
        anchors.centerIn: parent
        visible: !listState.isLoading && listState.conversations.count === 0
    }

    ListView {
        id: list
        objectName: "conversationList"
        anchors.fill: parent
        visible: !listState.isLoading && listState.conversations.count > 0
        model: listState.conversations
        topMargin: 8
        bottomMargin: 8
        spacing: 8
        clip: true
        // Overshooting the top and letting go is the pull-to-refresh gesture (touch or mouse).
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        readonly property real pullDistance: 72
        readonly property real pulled: Math.max(0, -(contentY - originY + topMargin))
        onDraggingChanged: {
            if (!dragging && pulled >= pullDistance) {
                listState.refresh()
            }
        }

        delegate: ConversationTile {
            width: ListView.view.width - 24
            x: 12
            onClicked: listState.openConversation(index)
        }

        header: Item {
            width: ListView.view.width
            height: listState.refreshing ? 48 : 0
            BusyIndicator {
                anchors.centerIn: parent
                width: 32
                height: 32
                visible: listState.refreshing
                running: visible
            }
        }
    }

    // Shows how far the list has been pulled, before the load starts.
    MaterialIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(list.pulled, list.pullDistance) / 2 - height / 2
        visible: list.visible && list.pulled > 8 && !listState.refreshing
        glyph: "\ue5d5"
        size: 24
        color: list.pulled >= list.pullDistance ? DarkPalette.accent : DarkPalette.hint
        rotation: 360 * Math.min(1, list.pulled / list.pullDistance)
    }

    NewChatSheet {
        id: newChatSheet
        objectName: "newChatSheet"
        onSingleChatChosen: listState.openUserSearch()
        onGroupChatChosen: {
            listState.createGroup.open()
        }
    }

    CreateGroupDialog {
        id: groupDialog
        objectName: "createGroupDialog"
        form: listState.createGroup
    }
}
