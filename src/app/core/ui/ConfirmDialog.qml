import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// Asks before something that cannot be undone: "取消" and a red confirming action.
DarkDialog {
    id: dialog

    property string message
    property string confirmText

    signal confirmed()

    contentItem: Label {
        text: dialog.message
        color: DarkPalette.secondaryText
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        DialogTextButton {
            text: "取消"
            onClicked: dialog.reject()
        }
        DialogTextButton {
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            text: dialog.confirmText
            tint: DarkPalette.danger
            onClicked: {
                dialog.accept()
                dialog.confirmed()
            }
        }
    }
}
