import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// One group's settings above its chat: info, members with roles, announcement, switches and
// the actions that change or end the membership. Layout only; GroupSettingsScreenState decides.
// Drawn in the active theme (light or dark), unlike the fixed dark screens.
Page {
    id: screen

    property string groupId
    property string groupName
    property themeData theme: AppTheme.current
    property alias screenState: groupState

    readonly property color danger: "#FA5151"
    readonly property color warning: "#FF9500"

    Material.theme: theme.materialTheme
    Material.primary: theme.primary
    Material.accent: theme.primary
    background: Rectangle { color: screen.theme.pageBackground }

    GroupSettingsScreenState {
        id: groupState
        apiClient: AppScope.apiClient
        router: AppScope.router
        messages: AppScope.messages
        secureStorage: AppScope.secureStorage
        groupId: screen.groupId
        groupName: screen.groupName
        onInviteFinished: inviteDialog.close()
        onGroupNameEditFinished: nameDialog.close()
        onAnnouncementEditFinished: announcementDialog.close()
        onPrivateChatDisabledChanged: privateChatSwitch.checked = groupState.privateChatDisabled
    }

    Component.onCompleted: groupState.load()

    header: Rectangle {
        implicitHeight: 56
        color: screen.theme.titleBarBackground
        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            contentItem: MaterialIcon { glyph: "\ue5c4"; color: screen.theme.titleBarForeground }
            onClicked: AppScope.router.pop()
        }
        Label {
            anchors.centerIn: parent
            text: "群设置"
            color: screen.theme.titleBarForeground
            font.pixelSize: screen.theme.titlePixelSize > 0 ? screen.theme.titlePixelSize : 20
            font.weight: screen.theme.titleWeight > 0 ? screen.theme.titleWeight : Font.Medium
        }
        ToolButton {
            objectName: "dissolveButton"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            contentItem: MaterialIcon { glyph: "\ue872"; color: screen.danger }
            onClicked: dissolveDialog.open()
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: groupState.isLoading
        running: visible
    }

    Flickable {
        id: body
        anchors.fill: parent
        visible: !groupState.isLoading
        contentHeight: sections.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: sections
            width: body.width
            spacing: 8 // the page colour between the sections draws the thick bars

            // Group info
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 96
                color: screen.theme.surface
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 16
                    Rectangle {
                        width: 60
                        height: 60
                        radius: 12
                        color: screen.theme.primary
                        MaterialIcon { anchors.centerIn: parent; glyph: "\ue7ef"; color: "white"; size: 34 }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            objectName: "groupNameLabel"
                            Layout.fillWidth: true
                            text: groupState.displayedGroupName
                            color: screen.theme.onSurface
                            font.pixelSize: 20
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "memberCountLabel"
                            text: groupState.memberCount + " 位成员"
                            color: screen.theme.onSurfaceVariant
                            font.pixelSize: 14
                        }
                    }
                    ToolButton {
                        objectName: "editNameButton"
                        contentItem: MaterialIcon { glyph: "\ue3c9"; color: screen.theme.onSurfaceVariant }
                        onClicked: nameDialog.open()
                    }
                }
            }

            // Members
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: memberColumn.implicitHeight + 24
                color: screen.theme.surface
                ColumnLayout {
                    id: memberColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    anchors.topMargin: 8
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            objectName: "memberHeader"
                            Layout.fillWidth: true
                            text: "群成员 (" + groupState.memberCount + ")"
                            color: screen.theme.onSurface
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Button {
                            objectName: "inviteButton"
                            flat: true
                            text: "邀请"
                            icon.width: 0
                            Material.foreground: screen.theme.primary
                            leftPadding: 8
                            rightPadding: 8
                            contentItem: RowLayout {
                                spacing: 4
                                MaterialIcon { glyph: "\ue7fe"; color: screen.theme.primary; size: 20 }
                                Label { text: "邀请"; color: screen.theme.primary; font.pixelSize: 15 }
                            }
                            onClicked: inviteDialog.open()
                        }
                    }
                    Grid {
                        id: memberGrid
                        // Square cells, five to a row; capped so a wide window does not blow avatars apart.
                        readonly property real cell: Math.min(96, (width - 4 * spacing) / 5)
                        Layout.fillWidth: true
                        columns: 5
                        spacing: 12
                        Repeater {
                            model: groupState.members
                            delegate: Item {
                                required property int index
                                required property string label
                                required property string initial
                                required property color avatarColor
                                required property string marker
                                objectName: "memberCell" + index
                                width: memberGrid.cell
                                height: memberGrid.cell
                                Rectangle {
                                    id: avatar
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    y: Math.max(0, (parent.height - 48 - 20) / 2)
                                    width: 48
                                    height: 48
                                    radius: 24
                                    color: avatarColor
                                    Text {
                                        anchors.centerIn: parent
                                        text: initial
                                        color: "white"
                                        font.pixelSize: 20
                                        font.bold: true
                                    }
                                    Rectangle {
                                        visible: marker.length > 0
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        anchors.margins: -2
                                        width: 18
                                        height: 18
                                        radius: 9
                                        color: marker === "owner" ? screen.warning : "#1890FF"
                                        border.width: 1.5
                                        border.color: screen.theme.surface
                                        MaterialIcon {
                                            anchors.centerIn: parent
                                            glyph: marker === "owner" ? "\ue838" : "\ue9e0"
                                            color: "white"
                                            size: 12
                                        }
                                    }
                                }
                                Label {
                                    anchors.top: avatar.bottom
                                    anchors.topMargin: 4
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    text: label
                                    color: screen.theme.onSurface
                                    font.pixelSize: 11
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    // Only a long press opens the options: a tap is too easy
                                    // to make by accident on a grid of people.
                                    onPressAndHold: memberSheet.openFor(groupState.members.get(index))
                                }
                            }
                        }
                    }
                }
            }

            // Announcement
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: announcementColumn.implicitHeight + 24
                color: screen.theme.surface
                ColumnLayout {
                    id: announcementColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    anchors.topMargin: 8
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: "群公告"
                            color: screen.theme.onSurface
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Button {
                            objectName: "editAnnouncementButton"
                            flat: true
                            text: "编辑"
                            Material.foreground: screen.theme.primary
                            onClicked: announcementDialog.open()
                        }
                    }
                    Label {
                        objectName: "announcementLabel"
                        Layout.fillWidth: true
                        text: groupState.announcement.length > 0 ? groupState.announcement
                                                                  : "暂无群公告"
                        color: groupState.announcement.length > 0 ? screen.theme.onSurface
                                                                   : "#9E9E9E"
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                    }
                }
            }

            // Settings
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: settingsColumn.implicitHeight
                color: screen.theme.surface
                ColumnLayout {
                    id: settingsColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0
                    // These two are not kept anywhere yet: shown off and not switchable, so
                    // they never pretend to have changed something.
                    GroupSettingsSwitchRow {
                        theme: screen.theme
                        text: "消息免打扰"
                        subtitle: "关闭后不再收到通知"
                        enabled: false
                    }
                    GroupSettingsSwitchRow {
                        id: privateChatSwitch
                        objectName: "privateChatSwitch"
                        theme: screen.theme
                        text: "禁止群成员私聊"
                        subtitle: "开启后群成员之间无法互相发起私聊"
                        checked: groupState.privateChatDisabled
                        onToggled: groupState.setPrivateChatDisabled(checked)
                    }
                    GroupSettingsSwitchRow {
                        theme: screen.theme
                        text: "禁止查看成员资料"
                        subtitle: "开启后群成员无法查看其他成员账号"
                        enabled: false
                    }
                }
            }

            // Danger zone
            Rectangle {
                Layout.fillWidth: true
                Layout.bottomMargin: 24
                implicitHeight: dangerColumn.implicitHeight
                color: screen.theme.surface
                ColumnLayout {
                    id: dangerColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0
                    GroupSettingsRow {
                        objectName: "transferRow"
                        theme: screen.theme
                        text: "转让群主"
                        titleColor: screen.warning
                        glyph: "\ue8d4"
                        glyphColor: screen.warning
                        onClicked: transferDialog.open()
                    }
                    GroupSettingsRow {
                        objectName: "leaveRow"
                        theme: screen.theme
                        text: "退出群聊"
                        titleColor: screen.danger
                        glyph: "\ue879"
                        glyphColor: screen.danger
                        onClicked: leaveDialog.open()
                    }
                }
            }
        }
    }

    MemberOptionsSheet {
        id: memberSheet
        objectName: "memberOptionsSheet"
        theme: screen.theme
        onAdminRequested: (userId, isAdmin) => groupState.setAdmin(userId, isAdmin)
        onMuteRequested: userId => muteDialog.openFor(userId)
        onRemoveRequested: userId => groupState.removeMember(userId)
    }

    MuteDurationDialog {
        id: muteDialog
        objectName: "muteDialog"
        theme: screen.theme
        options: groupState.muteOptions
        onChosen: (userId, minutes) => groupState.muteMember(userId, minutes)
    }

    GroupSettingsDialog {
        id: inviteDialog
        objectName: "inviteDialog"
        theme: screen.theme
        title: "邀请成员"
        width: 300
        padding: 0
        onAboutToShow: groupState.loadFriends()
        contentItem: ListView {
            implicitHeight: Math.min(contentHeight, 360)
            clip: true
            model: groupState.friends
            delegate: GroupSettingsRow {
                required property var modelData
                width: ListView.view.width
                theme: screen.theme
                text: modelData.label
                trailingGlyph: "\ue147"
                enabled: !groupState.pending
                onClicked: groupState.invite(modelData.friendId)
            }
        }
        footer: DialogButtonBox {
            background: Item {}
            GroupSettingsDialogButton {
                text: "关闭"
                tint: screen.theme.onSurfaceVariant
                onClicked: inviteDialog.close()
            }
        }
    }

    GroupSettingsDialog {
        id: announcementDialog
        objectName: "announcementDialog"
        theme: screen.theme
        title: "编辑群公告"
        onAboutToShow: announcementField.text = groupState.announcement
        contentItem: ScrollView {
            implicitHeight: 4 * 22 + 32
            TextArea {
                id: announcementField
                objectName: "announcementField"
                placeholderText: "请输入群公告内容"
                wrapMode: TextEdit.Wrap
                color: screen.theme.onSurface
            }
        }
        footer: DialogButtonBox {
            background: Item {}
            GroupSettingsDialogButton {
                text: "取消"
                tint: screen.theme.onSurfaceVariant
                onClicked: announcementDialog.close()
            }
            GroupSettingsDialogButton {
                objectName: "announcementConfirm"
                text: "确定"
                tint: screen.theme.primary
                enabled: !groupState.pending
                onClicked: groupState.saveAnnouncement(announcementField.text)
            }
        }
    }

    GroupSettingsDialog {
        id: nameDialog
        objectName: "nameDialog"
        theme: screen.theme
        title: "修改群名称"
        onAboutToShow: nameField.text = groupState.displayedGroupName
        contentItem: TextField {
            id: nameField
            objectName: "nameField"
            placeholderText: "请输入新群名称"
            color: screen.theme.onSurface
            onAccepted: groupState.saveGroupName(text)
        }
        footer: DialogButtonBox {
            background: Item {}
            GroupSettingsDialogButton {
                text: "取消"
                tint: screen.theme.onSurfaceVariant
                onClicked: nameDialog.close()
            }
            GroupSettingsDialogButton {
                objectName: "nameConfirm"
                text: "确定"
                tint: screen.theme.primary
                enabled: !groupState.pending
                onClicked: groupState.saveGroupName(nameField.text)
            }
        }
    }

    GroupSettingsDialog {
        id: transferDialog
        objectName: "transferDialog"
        theme: screen.theme
        title: "转让群主"
        padding: 0
        contentItem: ListView {
            implicitHeight: Math.min(contentHeight, 360)
            clip: true
            model: groupState.transferCandidates
            delegate: GroupSettingsRow {
                required property var modelData
                width: ListView.view.width
                theme: screen.theme
                leftPadding: 24
                text: modelData.label
                // Tapping a member is the whole confirmation.
                onClicked: {
                    transferDialog.close()
                    groupState.transferOwner(modelData.userId)
                }
            }
        }
        footer: DialogButtonBox {
            background: Item {}
            GroupSettingsDialogButton {
                text: "取消"
                tint: screen.theme.onSurfaceVariant
                onClicked: transferDialog.close()
            }
        }
    }

    GroupSettingsDialog {
        id: leaveDialog
        objectName: "leaveDialog"
        theme: screen.theme
        title: "退出群聊"
        contentItem: Label {
            text: "确认退出该群聊？"
            color: screen.theme.onSurfaceVariant
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            background: Item {}
            GroupSettingsDialogButton {
                text: "取消"
                tint: screen.theme.onSurfaceVariant
                onClicked: leaveDialog.close()
            }
            GroupSettingsDialogButton {
                text: "退出"
                tint: screen.danger
                enabled: !groupState.pending
                onClicked: groupState.leave()
            }
        }
    }

    GroupSettingsDialog {
        id: dissolveDialog
        objectName: "dissolveDialog"
        theme: screen.theme
        title: "解散群聊"
        contentItem: Label {
            text: "确认解散该群聊？此操作不可恢复！"
            color: screen.theme.onSurfaceVariant
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            background: Item {}
            GroupSettingsDialogButton {
                text: "取消"
                tint: screen.theme.onSurfaceVariant
                onClicked: dissolveDialog.close()
            }
            GroupSettingsDialogButton {
                objectName: "dissolveConfirm"
                text: "解散"
                tint: screen.danger
                enabled: !groupState.pending
                onClicked: groupState.dissolve()
            }
        }
    }
}
