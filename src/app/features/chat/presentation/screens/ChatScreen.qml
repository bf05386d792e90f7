import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvella

// One conversation: title bar, group announcement, the message list and the composer.
// Layout only; what is shown and every action live in ChatScreenState.
Page {
    id: screen

    // Route inputs (already defaulted by the router).
    property string conversationId: ""
    property string recipientName: ""
    property var recipientAvatar: null
    property string recipientId: ""
    property bool isGroup: false
    property var groupId: null
    property var announcement: null

    property alias screenState: chatState

    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent
    background: Rectangle { color: DarkPalette.page }

    ChatScreenState {
        id: chatState
        chatBloc: AppScope.chatBloc
        apiClient: AppScope.apiClient
        secureStorage: AppScope.secureStorage
        router: AppScope.router
        conversationId: screen.conversationId
        recipientName: screen.recipientName
        recipientAvatar: screen.recipientAvatar
        recipientId: screen.recipientId
        isGroup: screen.isGroup
        groupId: screen.groupId
        announcement: screen.announcement

        onMessageMenuRequested: messageMenu.open()
        onScrollToBottomRequested: (animate, delayMs) => messageList.scrollToBottom(animate, delayMs)
    }

    Component.onCompleted: chatState.start()

    header: Rectangle {
        implicitHeight: 60
        color: DarkPalette.panel

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 8

            ToolButton {
                objectName: "backButton"
                contentItem: MaterialIcon { glyph: "\ue5c4" } // arrow_back
                onClicked: AppScope.router.pop()
            }

            Rectangle {
                objectName: "titleAvatar"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                radius: 10
                color: chatState.isGroup ? DarkPalette.accent : DarkPalette.field
                clip: true
                Text {
                    anchors.centerIn: parent
                    // Also when the picture is missing or fails: a square without a letter
                    // tells nobody whose chat this is.
                    visible: titlePicture.status !== Image.Ready
                    text: AvatarInitials.letterOf(chatState.recipientName)
                    color: DarkPalette.text
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Image {
                    id: titlePicture
                    anchors.fill: parent
                    source: chatState.recipientAvatarUrl
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
            }

            Column {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                Label {
                    width: parent.width
                    text: chatState.recipientName
                    color: DarkPalette.text
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "typingLine"
                    visible: chatState.typing
                    text: chatState.typingText
                    color: DarkPalette.accent
                    font.pixelSize: 12
                }
            }

            ToolButton {
                objectName: "moreButton"
                contentItem: MaterialIcon { glyph: "\ue5d4" } // more_vert
                onClicked: chatState.isGroup ? chatState._showGroupSettings() : chatSettings.open()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "announcementBanner"
            visible: chatState.showAnnouncement
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            color: DarkPalette.field
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 8
                MaterialIcon { glyph: "\uef49"; size: 18; color: DarkPalette.accent } // campaign
                Label {
                    Layout.fillWidth: true
                    text: chatState.announcementText
                    color: DarkPalette.text
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: messageList
                objectName: "messageList"
                anchors.fill: parent
                visible: chatState.messageArea === ChatScreenState.Messages
                model: chatState.messages
                reuseItems: true
                topMargin: 8
                bottomMargin: 8
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: MessageBubble {
                    required property int index
                    required property var model
                    width: ListView.view.width
                    isMine: model.isMine
                    bodyText: model.bodyText
                    messageType: model.messageType
                    isRecalled: model.isRecalled
                    isRead: model.isRead
                    senderName: model.senderName
                    avatarName: model.avatarName
                    avatarImage: model.avatarImage
                    imageSource: model.imageSource
                    showTime: model.showTime
                    timeLabel: model.timeLabel
                    onLongPressed: chatState._showMessageMenu(index)
                }

                onContentYChanged: chatState._onScroll(contentY - originY + topMargin)

                function endY() {
                    return Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
                }
                function scrollToBottom(animate, delayMs) {
                    if (delayMs > 0) {
                        jumpLater.restart()
                    } else if (animate) {
                        Qt.callLater(messageList.animateToEnd)
                    } else {
                        Qt.callLater(messageList.positionViewAtEnd)
                    }
                }
                function animateToEnd() {
                    if (count === 0)
                        return
                    slide.stop()
                    slide.from = contentY
                    slide.to = endY()
                    slide.start()
                }

                Timer {
                    id: jumpLater
                    interval: 150
                    onTriggered: if (messageList.count > 0) messageList.positionViewAtEnd()
                }
                NumberAnimation {
                    id: slide
                    target: messageList
                    property: "contentY"
                    duration: 300
                    easing.type: Easing.OutCubic
                    // Heights of rows not drawn yet were estimates: settle on the real end.
                    onFinished: messageList.positionViewAtEnd()
                }
            }

            BusyIndicator {
                anchors.centerIn: parent
                visible: chatState.messageArea === ChatScreenState.Progress
                running: visible
            }

            Label {
                objectName: "emptyText"
                anchors.centerIn: parent
                visible: chatState.messageArea === ChatScreenState.Empty
                text: chatState.emptyText
                color: DarkPalette.hint
                font.pixelSize: 15
            }
        }

        ChatInputBar {
            objectName: "composer"
            Layout.fillWidth: true
            text: chatState.composerText
            hasText: chatState.hasText
            onTextEdited: (text) => chatState.composerText = text
            onSend: chatState._sendText()
            onPickImage: imageDialog.open()
            onPickFile: fileDialog.open()
            onTyping: chatState._onTyping()
        }
    }

    BottomSheet {
        id: messageMenu
        objectName: "messageMenu"
        Column {
            width: parent.width
            ChatSheetEntry {
                objectName: "copyEntry"
                glyph: "\ue14d" // content_copy
                text: "复制"
                onClicked: { chatState.copyMenuMessage(); messageMenu.close() }
            }
            ChatSheetEntry {
                objectName: "recallEntry"
                visible: chatState.menuCanRecall
                glyph: "\ue166" // undo
                text: "撤回"
                onClicked: { chatState.recallMenuMessage(); messageMenu.close() }
            }
            ChatSheetEntry {
                objectName: "deleteEntry"
                glyph: "\ue872" // delete
                text: "删除"
                danger: true
                onClicked: { chatState.deleteMenuMessage(); messageMenu.close() }
            }
        }
    }

    BottomSheet {
        id: chatSettings
        objectName: "chatSettings"
        Column {
            width: parent.width
            Item {
                width: parent.width
                height: 56
                MaterialIcon {
                    id: burnIcon
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: "\uef55" // local_fire_department
                    color: DarkPalette.secondaryText
                }
                Label {
                    anchors.left: burnIcon.right
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "阅后即焚"
                    color: DarkPalette.text
                    font.pixelSize: 15
                }
                ComboBox {
                    objectName: "burnAfterChoice"
                    // The sheet lives in the window's overlay, outside the page's dark theme.
                    Material.theme: Material.Dark
                    Material.accent: DarkPalette.accent
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 120
                    model: chatState.burnChoices
                    textRole: "label"
                    valueRole: "seconds"
                    currentIndex: chatState.burnChoiceIndex
                    onActivated: (index) => {
                        chatState.chooseBurnAfter(chatState.burnChoices[index].seconds)
                        chatSettings.close()
                    }
                }
            }
            ChatSheetEntry {
                objectName: "clearHistoryEntry"
                glyph: "\ue16c" // delete_sweep
                text: "清空聊天记录"
                danger: true
                onClicked: { chatSettings.close(); chatState.clearShownMessages() }
            }
        }
    }

    FileDialog {
        id: imageDialog
        fileMode: FileDialog.OpenFile
        nameFilters: ["图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"]
        onAccepted: chatState._onImagePicked(selectedFile)
    }

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFile
        onAccepted: chatState._onFilePicked(selectedFile)
    }
}
