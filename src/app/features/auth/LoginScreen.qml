import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The login screen: logo, title, the code and password tabs, the link to registering.
// Layout only; everything it decides lives in LoginScreenState.
Page {
    id: screen

    property alias screenState: loginState

    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent
    background: Rectangle { color: DarkPalette.page }

    LoginScreenState {
        id: loginState
        authBloc: AppScope.authBloc
        router: AppScope.router
        messages: AppScope.messages
        countdownTick: AppScope.countdownTick
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(column.implicitHeight + 64, height)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(420, screen.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(32, (parent.height - implicitHeight) / 2)
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 80
                height: 80
                radius: 20
                color: DarkPalette.accent
                MaterialIcon {
                    anchors.centerIn: parent
                    glyph: "\ue0b7"
                    size: 44
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                text: "Corvella"
                color: DarkPalette.text
                font.pixelSize: 32
                font.bold: true
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: "安全、私密、高效的即时通讯"
                color: DarkPalette.secondaryText
                font.pixelSize: 14
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 32
                implicitHeight: tabs.implicitHeight + forms.height + 8
                radius: 16
                color: DarkPalette.panel

                TabBar {
                    id: tabs
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 8
                    currentIndex: loginState.tab
                    onCurrentIndexChanged: loginState.tab = currentIndex
                    background: Item {}
                    TabButton { objectName: "codeTab"; text: "验证码登录"; font.pixelSize: 15 }
                    TabButton { objectName: "passwordTab"; text: "密码登录"; font.pixelSize: 15 }
                }

                StackLayout {
                    id: forms
                    anchors.top: tabs.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 16
                    height: 300
                    currentIndex: loginState.tab

                    ColumnLayout {
                        spacing: 12
                        Item { Layout.preferredHeight: 4 }
                        DarkTextField {
                            objectName: "codeTabPhoneField"
                            Layout.fillWidth: true
                            placeholderText: "请输入手机号"
                            prefixText: "+86 "
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                            text: loginState.codeTabPhone
                            onTextEdited: loginState.codeTabPhone = text
                        }
                        DarkTextField {
                            objectName: "codeField"
                            Layout.fillWidth: true
                            placeholderText: "请输入验证码"
                            inputMethodHints: Qt.ImhDigitsOnly
                            text: loginState.code
                            onTextEdited: loginState.code = text
                        }
                        AccentButton {
                            objectName: "codeButton"
                            Layout.fillWidth: true
                            outlined: true
                            text: loginState.countdown.label
                            enabled: loginState.countdown.ready
                            onClicked: loginState.sendCode()
                        }
                        AccentButton {
                            objectName: "codeLoginButton"
                            Layout.fillWidth: true
                            text: "登录"
                            busy: loginState.loading
                            onClicked: loginState.loginWithCode()
                        }
                        Item { Layout.fillHeight: true }
                    }

                    ColumnLayout {
                        spacing: 12
                        Item { Layout.preferredHeight: 4 }
                        DarkTextField {
                            objectName: "passwordTabPhoneField"
                            Layout.fillWidth: true
                            placeholderText: "请输入手机号"
                            prefixText: "+86 "
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                            text: loginState.passwordTabPhone
                            onTextEdited: loginState.passwordTabPhone = text
                        }
                        DarkTextField {
                            objectName: "passwordField"
                            Layout.fillWidth: true
                            placeholderText: "请输入密码"
                            secret: true
                            revealed: !loginState.obscurePassword
                            onRevealToggled: loginState.obscurePassword = !loginState.obscurePassword
                            text: loginState.password
                            onTextEdited: loginState.password = text
                        }
                        AccentButton {
                            objectName: "passwordLoginButton"
                            Layout.fillWidth: true
                            text: "登录"
                            busy: loginState.loading
                            onClicked: loginState.loginWithPassword()
                        }
                        Item { Layout.fillHeight: true }
                    }
                }
            }

            Button {
                objectName: "registerLink"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                flat: true
                text: "没有账号？立即注册"
                Material.foreground: DarkPalette.accent
                onClicked: loginState.goToRegister()
            }
        }
    }

    CodeDialog {
        objectName: "codeDialog"
        code: loginState.dialogCode
        visible: loginState.codeDialogOpen
        onFillRequested: loginState.fillCodeAndCloseDialog()
    }
}
