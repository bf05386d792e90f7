import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// Edits one text of the own profile (nickname or bio). It opens and closes as the page's state
// says; "确定" hands the text to the state, whose request's outcome closes the dialog.
DarkDialog {
    id: dialog

    required property ProfileScreenState screenState
    required property int kind
    property string placeholder
    property int maxLength: 20
    property bool multiLine: false

    readonly property bool wanted: screenState.dialog === kind
    readonly property int length: multiLine ? area.length : line.length

    closePolicy: screenState.busy ? Popup.NoAutoClose
                                  : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onWantedChanged: wanted ? open() : close()
    onClosed: Qt.callLater(function() {
        if (dialog.wanted && !dialog.visible)
            dialog.screenState.dismissDialog()
    })
    onAboutToShow: {
        if (multiLine)
            area.forceActiveFocus()
        else
            line.forceActiveFocus()
    }

    contentItem: ColumnLayout {
        spacing: 4
        DarkTextField {
            id: line
            objectName: "editField"
            visible: !dialog.multiLine
            Layout.fillWidth: true
            placeholderText: dialog.placeholder
            maximumLength: dialog.maxLength
            text: dialog.screenState.editText
            onTextEdited: dialog.screenState.editText = text
            onAccepted: dialog.screenState.submit()
        }
        ScrollView {
            visible: dialog.multiLine
            Layout.fillWidth: true
            Layout.preferredHeight: 3 * area.font.pixelSize * 1.4 + area.topPadding
                                    + area.bottomPadding
            TextArea {
                id: area
                objectName: "editArea"
                placeholderText: dialog.placeholder
                text: dialog.screenState.editText
                placeholderTextColor: DarkPalette.hint
                color: DarkPalette.text
                selectionColor: DarkPalette.accent
                font.pixelSize: 16
                wrapMode: TextEdit.Wrap
                padding: 12
                background: Rectangle {
                    radius: 10
                    color: DarkPalette.field
                    border.width: area.activeFocus ? 1.5 : 0
                    border.color: DarkPalette.accent
                }
                onTextChanged: {
                    // A text area has no length limit of its own: drop what went past the
                    // limit just before the cursor, which is what was just typed or pasted.
                    const excess = length - dialog.maxLength
                    if (excess > 0) {
                        const end = cursorPosition >= excess ? cursorPosition : length
                        remove(end - excess, end)
                        return
                    }
                    if (dialog.multiLine)
                        dialog.screenState.editText = text
                }
            }
        }
        Label {
            Layout.alignment: Qt.AlignRight
            text: dialog.length + "/" + dialog.maxLength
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
