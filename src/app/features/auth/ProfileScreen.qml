import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The "我" page of the home screen: header, profile lines, password and logout actions, and
// their dialogs. Layout only; what it shows and does lives in ProfileScreenState.
Page {
    id: screen

    property alias screenState: profileState

    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent
    background: Rectangle { color: DarkPalette.page }

    ProfileScreenState {
        id: profileState
        apiClient: AppScope.apiClient
        secureStorage: AppScope.secureStorage
        authBloc: AppScope.authBloc
        messages: AppScope.messages
    }

    header: ToolBar {
        Material.background: DarkPalette.panel
        Material.elevation: 0
        Label {
            anchors.centerIn: parent
            text: "我"
            color: DarkPalette.text
            font.pixelSize: 18
            font.bold: true
        }
    }

    BusyIndicator {
        objectName: "profileSpinner"
        anchors.centerIn: parent
        visible: profileState.isLoading
        running: visible
    }

    Flickable {
        anchors.fill: parent
        visible: !profileState.isLoading
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16

            ProfileCard {
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 20
                    spacing: 16

                    Rectangle {
                        objectName: "profileAvatar"
                        Layout.preferredWidth: 72
                        Layout.preferredHeight: 72
                        radius: 16
                        color: DarkPalette.accent
                        clip: true
                        Image {
                            anchors.fill: parent
                            visible: profileState.avatarUrl.length > 0
                            source: profileState.avatarUrl
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: profileState.avatarUrl.length === 0
                            text: AvatarInitials.letterOf(profileState.headerName)
                            color: DarkPalette.text
                            font.pixelSize: 32
                            font.bold: true
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            objectName: "profileHeaderName"
                            Layout.fillWidth: true
                            text: profileState.headerName
                            color: DarkPalette.text
                            font.pixelSize: 20
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: profileState.phone
                            color: DarkPalette.secondaryText
                            font.pixelSize: 14
                        }
                        Rectangle {
                            Layout.topMargin: 4
                            implicitWidth: online.implicitWidth + 16
                            implicitHeight: online.implicitHeight + 4
                            radius: 4
                            color: Qt.rgba(DarkPalette.accent.r, DarkPalette.accent.g,
                                           DarkPalette.accent.b, 0.2)
                            Label {
                                id: online
                                anchors.centerIn: parent
                                text: "在线"
                                color: DarkPalette.accent
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }

            ProfileCard {
                Layout.fillWidth: true
                ProfileInfoTile {
                    objectName: "nicknameTile"
                    label: "昵称"
                    value: profileState.nickname
                    onClicked: profileState.editNickname()
                }
                ProfileDivider {}
                ProfileInfoTile {
                    objectName: "bioTile"
                    label: "个性签名"
                    value: profileState.bioText
                    onClicked: profileState.editBio()
                }
                ProfileDivider {}
                ProfileInfoTile {
                    objectName: "phoneTile"
                    label: "手机号"
                    value: profileState.phone
                    tappable: false
                }
            }

            ProfileCard {
                Layout.fillWidth: true
                ProfileActionTile {
                    objectName: "passwordAction"
                    glyph: "\ue897"
                    tint: DarkPalette.accent
                    title: "修改密码"
                    onClicked: profileState.changePassword()
                }
                ProfileDivider {}
                ProfileActionTile {
                    objectName: "logoutAction"
                    glyph: "\ue9ba"
                    tint: DarkPalette.danger
                    titleTint: DarkPalette.danger
                    title: "退出登录"
                    onClicked: profileState.logout()
                }
            }
        }
    }

    ProfileEditDialog {
        objectName: "nicknameDialog"
        screenState: profileState
        kind: ProfileScreenState.Nickname
        title: "修改昵称"
        placeholder: "请输入新昵称"
        maxLength: profileState.nicknameMaxLength
    }

    ProfileEditDialog {
        objectName: "bioDialog"
        screenState: profileState
        kind: ProfileScreenState.Bio
        title: "修改个性签名"
        placeholder: "请输入个性签名"
        maxLength: profileState.bioMaxLength
        multiLine: true
    }

    PasswordDialog {
        objectName: "passwordDialog"
        screenState: profileState
    }

    ConfirmDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        readonly property bool wanted: profileState.dialog === ProfileScreenState.Logout
        title: "退出登录"
        message: "确认退出登录？"
        confirmText: "退出"
        onWantedChanged: wanted ? open() : close()
        onConfirmed: profileState.submit()
        // The dialog closes itself before it reports "退出": wait a turn, so only a close that
        // was not a confirmation counts as a cancel.
        onClosed: Qt.callLater(function() {
            if (logoutDialog.wanted && !logoutDialog.visible)
                profileState.dismissDialog()
        })
    }
}
