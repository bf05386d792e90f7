import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The register screen: phone, nickname, password and code on one page, then "注册".
// Layout only; everything it decides lives in RegisterScreenState.
Page {
    id: screen

    property alias screenState: registerState

    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent
    background: Rectangle { color: DarkPalette.page }

    RegisterScreenState {
        id: registerState
        authBloc: AppScope.authBloc
        router: AppScope.router
        messages: AppScope.messages
        countdownTick: AppScope.countdownTick
    }

    header: ToolBar {
        Material.background: DarkPalette.panel
        Material.elevation: 0
        Label {
            anchors.centerIn: parent
            text: "注册Corvella"
            color: DarkPalette.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 64
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(420, screen.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 32
            spacing: 16

            DarkTextField {
                objectName: "phoneField"
                Layout.fillWidth: true
                label: "手机号"
                prefixText: "+86 "
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: registerState.phoneInput
                onTextEdited: registerState.phoneInput = text
            }
            DarkTextField {
                objectName: "nicknameField"
                Layout.fillWidth: true
                label: "昵称"
                text: registerState.nickname
                onTextEdited: registerState.nickname = text
            }
            DarkTextField {
                objectName: "passwordField"
                Layout.fillWidth: true
                label: "密码"
                secret: true
                revealed: !registerState.obscurePassword
                onRevealToggled: registerState.obscurePassword = !registerState.obscurePassword
                text: registerState.password
                onTextEdited: registerState.password = text
            }
            DarkTextField {
                objectName: "codeField"
                Layout.fillWidth: true
                label: "验证码"
                inputMethodHints: Qt.ImhDigitsOnly
                text: registerState.code
                onTextEdited: registerState.code = text
            }
            AccentButton {
                objectName: "codeButton"
                Layout.fillWidth: true
                outlined: true
                text: registerState.countdown.label
                enabled: registerState.countdown.ready
                onClicked: registerState.sendCode()
            }
            AccentButton {
                objectName: "registerButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "注册"
                busy: registerState.loading
                onClicked: registerState.register_()
            }
            Button {
                objectName: "loginLink"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: "已有账号？去登录"
                Material.foreground: DarkPalette.accent
                onClicked: registerState.goToLogin()
            }
        }
    }

    CodeDialog {
        objectName: "codeDialog"
        code: registerState.dialogCode
        visible: registerState.codeDialogOpen
        onFillRequested: registerState.fillCodeAndCloseDialog()
    }
}
