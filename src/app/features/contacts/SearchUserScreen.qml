import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// User search in the active theme: the query row, then the spinner, "未找到用户" or the results.
// Layout only; SearchUserScreenState searches and sends the requests.
Page {
    id: screen

    property alias screenState: searchState
    readonly property var theme: AppTheme.current
    readonly property color accent: "#07C160"

    Material.theme: theme.materialTheme
    Material.accent: theme.primary
    background: Rectangle { color: screen.theme.pageBackground }

    SearchUserScreenState {
        id: searchState
        apiClient: AppScope.apiClient
        router: AppScope.router
        messages: AppScope.messages
    }

    header: ToolBar {
        Material.background: screen.theme.titleBarBackground
        Material.foreground: screen.theme.titleBarForeground
        Material.elevation: 0
        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            contentItem: MaterialIcon {
                glyph: "\ue5c4"
                size: 24
                color: screen.theme.titleBarForeground
            }
            onClicked: searchState.back()
        }
        Label {
            anchors.centerIn: parent
            text: "搜索用户"
            color: screen.theme.titleBarForeground
            font.pixelSize: screen.theme.titlePixelSize > 0 ? screen.theme.titlePixelSize : 20
            font.weight: screen.theme.titleWeight > 0 ? screen.theme.titleWeight : Font.Medium
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            TextField {
                id: queryField
                objectName: "queryField"
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                placeholderText: "输入手机号或昵称"
                text: searchState.queryInput
                onTextEdited: searchState.queryInput = text
                onAccepted: searchState.search()
                leftPadding: 16
                rightPadding: 16
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                color: screen.theme.onSurface
                placeholderTextColor: screen.theme.onSurfaceVariant
                background: Rectangle {
                    radius: 8
                    color: screen.theme.styledControls ? screen.theme.fieldFill : "transparent"
                    border.width: queryField.activeFocus ? 1.5 : 1
                    border.color: queryField.activeFocus ? screen.theme.primary
                                                         : screen.theme.styledControls
                                                           ? screen.theme.fieldBorder
                                                           : screen.theme.outline
                }
            }
            Button {
                id: searchButton
                objectName: "searchButton"
                Layout.minimumWidth: 72
                Layout.preferredHeight: 56
                text: "搜索"
                // The field keeps the keyboard: the user can refine the query and press Enter.
                focusPolicy: Qt.NoFocus
                topInset: 0
                bottomInset: 0
                onClicked: searchState.search()
                contentItem: Text {
                    text: searchButton.text
                    color: "white"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 8
                    color: searchButton.down ? Qt.darker(screen.accent, 1.2) : screen.accent
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "searchingIndicator"
                anchors.centerIn: parent
                visible: searchState.isSearching
                running: visible
            }

            Label {
                objectName: "notFound"
                anchors.centerIn: parent
                visible: searchState.showsNotFound
                text: "未找到用户"
                color: "grey"
                font.pixelSize: 15
            }

            ListView {
                objectName: "resultList"
                anchors.fill: parent
                visible: !searchState.isSearching && !searchState.showsNotFound
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                model: searchState.results
                delegate: SearchResultTile {
                    width: ListView.view.width
                    onAddClicked: searchState.addFriend(index)
                }
            }
        }
    }
}
