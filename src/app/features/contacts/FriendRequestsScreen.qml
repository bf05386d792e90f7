import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The friend requests waiting for an answer. Layout only; FriendRequestsScreenState loads and
// answers.
Page {
    id: screen

    property alias screenState: requestsState

    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent
    background: Rectangle { color: DarkPalette.page }

    FriendRequestsScreenState {
        id: requestsState
        apiClient: AppScope.apiClient
        router: AppScope.router
        messages: AppScope.messages
        Component.onCompleted: start()
    }

    header: ToolBar {
        Material.background: DarkPalette.panel
        Material.elevation: 0
        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            contentItem: MaterialIcon { glyph: "\ue5c4"; size: 24 }
            onClicked: requestsState.back()
        }
        Label {
            anchors.centerIn: parent
            text: "好友请求"
            color: DarkPalette.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: requestsState.isLoading
        running: visible
    }

    ColumnLayout {
        objectName: "emptyRequests"
        anchors.centerIn: parent
        spacing: 16
        visible: !requestsState.isLoading && requestsState.requests.count === 0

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
            text: "暂无好友请求"
            color: DarkPalette.secondaryText
            font.pixelSize: 15
        }
    }

    ListView {
        objectName: "requestList"
        anchors.fill: parent
        anchors.topMargin: 12
        visible: !requestsState.isLoading && requestsState.requests.count > 0
        clip: true
        spacing: 10
        bottomMargin: 12
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: requestsState.requests

        delegate: Rectangle {
            id: tile
            required property int index
            required property string name
            required property string letter

            x: 16
            width: ListView.view.width - 32
            height: 72
            radius: 14
            color: DarkPalette.panel

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12

                Rectangle {
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    radius: 14
                    color: DarkPalette.accent
                    Text {
                        anchors.centerIn: parent
                        text: tile.letter
                        color: DarkPalette.text
                        font.pixelSize: 18
                        font.bold: true
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: tile.name
                    color: DarkPalette.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                RequestAnswerButton {
                    objectName: "rejectButton"
                    text: "拒绝"
                    filled: false
                    onClicked: requestsState.reject(tile.index)
                }
                RequestAnswerButton {
                    objectName: "acceptButton"
                    text: "接受"
                    filled: true
                    onClicked: requestsState.accept(tile.index)
                }
            }
        }
    }
}
