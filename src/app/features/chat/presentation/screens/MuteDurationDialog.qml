import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// How long to mute a member; no buttons: a tap outside dismisses it.
GroupSettingsDialog {
    id: dialog

    property string userId
    property var options: []

    signal chosen(string userId, int minutes)

    function openFor(id) {
        userId = id
        open()
    }

    title: "禁言时长"
    padding: 0
    bottomPadding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: 0
        Repeater {
            model: dialog.options
            GroupSettingsRow {
                required property var modelData
                objectName: "muteRow" + modelData.minutes
                theme: dialog.theme
                leftPadding: 24
                text: modelData.text
                onClicked: {
                    dialog.close()
                    dialog.chosen(dialog.userId, modelData.minutes)
                }
            }
        }
    }
}
