import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// Asks for one line of text: "取消" and a green "确定" that hands over the trimmed text.
// With a maxLength above 0 the field stops there and shows a running count.
DarkDialog {
    id: dialog

    property string placeholder
    property string initialText
    property int maxLength: 0

    signal submitted(string text)

    onAboutToShow: {
        field.text = initialText
        field.forceActiveFocus()
    }

    contentItem: ColumnLayout {
        spacing: 4
        DarkTextField {
            id: field
            Layout.fillWidth: true
            placeholderText: dialog.placeholder
            maximumLength: dialog.maxLength > 0 ? dialog.maxLength : 32767
        }
        Label {
            Layout.alignment: Qt.AlignRight
            visible: dialog.maxLength > 0
            text: field.length + "/" + dialog.maxLength
            color: DarkPalette.hint
            font.pixelSize: 12
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        DialogTextButton {
            Layout.bottomMargin: 12
            text: "取消"
            onClicked: dialog.reject()
        }
        DialogTextButton {
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            text: "确定"
            tint: DarkPalette.accent
            onClicked: {
                dialog.accept()
                dialog.submitted(field.text.trim())
            }
        }
    }
}
