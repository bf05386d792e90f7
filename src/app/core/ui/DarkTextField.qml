import QtQuick
import Corvella
import QtQuick.Controls

// A text field of the dark look: filled, rounded, white text, dim hint, optional fixed prefix
// (decoration, not part of the text) and optional eye button for secrets.
TextField {
    id: field

    property string prefixText
    property bool secret: false
    property bool revealed: false
    property string label

    signal revealToggled()

    color: DarkPalette.text
    placeholderTextColor: DarkPalette.hint
    selectionColor: DarkPalette.accent
    selectedTextColor: DarkPalette.text
    font.pixelSize: 16
    echoMode: secret && !revealed ? TextInput.Password : TextInput.Normal
    leftPadding: 16 + (prefixLabel.visible ? prefixLabel.implicitWidth : 0)
    rightPadding: secret ? 48 : 16
    topPadding: label.length > 0 ? 26 : 14
    bottomPadding: label.length > 0 ? 8 : 14
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        implicitHeight: field.label.length > 0 ? 60 : 52
        radius: 10
        color: DarkPalette.field
        border.width: field.activeFocus ? 1.5 : 0
        border.color: DarkPalette.accent
    }

    Text {
        visible: field.label.length > 0
        x: 16
        y: 8
        text: field.label
        color: field.activeFocus ? DarkPalette.accent : DarkPalette.secondaryText
        font.pixelSize: 12
    }

    Text {
        id: prefixLabel
        visible: field.prefixText.length > 0
        x: 16
        y: field.topPadding
        height: field.height - field.topPadding - field.bottomPadding
        verticalAlignment: Text.AlignVCenter
        text: field.prefixText
        color: DarkPalette.secondaryText
        font: field.font
    }

    ToolButton {
        visible: field.secret
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        contentItem: MaterialIcon {
            // Crossed-out eye while hidden, open eye while shown.
            glyph: field.revealed ? "\ue8f4" : "\ue8f5"
            color: DarkPalette.secondaryText
            size: 22
        }
        background: Item {}
        onClicked: field.revealToggled()
    }
}
