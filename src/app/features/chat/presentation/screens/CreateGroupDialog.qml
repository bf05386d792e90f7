import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// "创建群聊": a group name and the friends to invite. Open and closed by its form, which is
// fresh on every opening.
DarkDialog {
    id: dialog

    required property CreateGroupForm form

    title: "创建群聊"
    width: 300
    visible: form.isOpen
    closePolicy: Popup.CloseOnEscape
    // Escape and the cancel action both end up here; the form is the one source of truth.
    onClosed: if (form.isOpen) form.close()
    onAboutToShow: nameField.forceActiveFocus()

    contentItem: Flickable {
        implicitHeight: Math.min(content.implicitHeight, 360)
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 8

            DarkTextField {
                id: nameField
                objectName: "groupNameField"
                Layout.fillWidth: true
                placeholderText: "请输入群名称"
                text: dialog.form.groupName
                onTextEdited: dialog.form.groupName = text
                onAccepted: dialog.form.submit()
            }
            Label {
                Layout.topMargin: 8
                text: "选择成员："
                color: DarkPalette.secondaryText
                font.pixelSize: 14
            }
            Label {
                objectName: "noFriendsLabel"
                visible: dialog.form.friends.count === 0
                text: "暂无好友"
                color: DarkPalette.hint
                font.pixelSize: 14
            }
            Repeater {
                model: dialog.form.friends
                delegate: CheckBox {
                    required property int index
                    required property string label
                    required property bool selected
                    objectName: "friendCheck" + index
                    Layout.fillWidth: true
                    text: label
                    checked: selected
                    onToggled: {
                        dialog.form.setSelected(index, checked)
                        // The tick follows the form, also after the user's own click.
                        checked = Qt.binding(() => selected)
                    }
                    contentItem: Text {
                        leftPadding: parent.indicator.width + parent.spacing
                        text: parent.text
                        textFormat: Text.PlainText
                        color: DarkPalette.text
                        font.pixelSize: 15
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        DialogTextButton {
            objectName: "cancelButton"
            Layout.bottomMargin: 12
            text: "取消"
            onClicked: dialog.form.close()
        }
        DialogTextButton {
            objectName: "createButton"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            text: "创建"
            tint: DarkPalette.accent
            onClicked: dialog.form.submit()
        }
    }
}
