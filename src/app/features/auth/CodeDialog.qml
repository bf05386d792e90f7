import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// Shows the verification code the server echoed. Only its one action closes it: the code
// must not be lost by a stray click or Escape.
DarkDialog {
    id: dialog

    property string code

    signal fillRequested()

    title: "您的验证码"
    closePolicy: Popup.NoAutoClose

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: "请将验证码填入输入框"
            color: DarkPalette.secondaryText
            font.pixelSize: 14
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 72
            radius: 12
            color: Qt.rgba(DarkPalette.accent.r, DarkPalette.accent.g, DarkPalette.accent.b, 0.1)
            border.width: 1
            border.color: Qt.rgba(DarkPalette.accent.r, DarkPalette.accent.g, DarkPalette.accent.b, 0.5)
            Text {
                objectName: "dialogCodeText"
                anchors.centerIn: parent
                text: dialog.code
                color: DarkPalette.accent
                font.pixelSize: 34
                font.bold: true
                font.letterSpacing: 8
            }
        }
        Label {
            text: "验证码5分钟内有效"
            color: DarkPalette.hint
            font.pixelSize: 12
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        DialogTextButton {
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            text: "自动填入并关闭"
            tint: DarkPalette.accent
            onClicked: dialog.fillRequested()
        }
    }
}
