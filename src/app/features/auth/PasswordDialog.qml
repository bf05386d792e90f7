import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// The password change: old and new password, both hidden. It opens and closes as the page's
// state says; a refused change keeps what was typed and says why in red.
DarkDialog {
    id: dialog

    required property ProfileScreenState screenState

    readonly property bool wanted: screenState.dialog === ProfileScreenState.Password

    title: "修改密码"
    closePolicy: screenState.busy ? Popup.NoAutoClose
                                  : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onWantedChanged: wanted ? open() : close()
    onClosed: Qt.callLater(function() {
        if (dialog.wanted && !dialog.visible)
            dialog.screenState.dismissDialog()
    })
    onAboutToShow: oldField.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 12
        DarkTextField {
            id: oldField
            objectName: "oldPasswordField"
            Layout.fillWidth: true
            placeholderText: "请输入旧密码"
            echoMode: TextInput.Password
            text: dialog.screenState.oldPassword
            onTextEdited: dialog.screenState.oldPassword = text
            onAccepted: newField.forceActiveFocus()
        }
        DarkTextField {
            id: newField
            objectName: "newPasswordField"
            Layout.fillWidth: true
            placeholderText: "请输入新密码"
            echoMode: TextInput.Password
            text: dialog.screenState.newPassword
            onTextEdited: dialog.screenState.newPassword = text
            onAccepted: dialog.screenState.submit()
        }
        Label {
            objectName: "passwordError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.screenState.passwordError
            color: DarkPalette.danger
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        DialogTextButton {
            Layout.bottomMargin: 12
            text: "取消"
            enabled: !dialog.screenState.busy
            onClicked: dialog.screenState.dismissDialog()
        }
        DialogTextButton {
            objectName: "confirmButton"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            text: "确定"
            tint: DarkPalette.accent
            enabled: !dialog.screenState.busy
            onClicked: dialog.screenState.submit()
        }
    }
}
