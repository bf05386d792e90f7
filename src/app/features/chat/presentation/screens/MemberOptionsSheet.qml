import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The options for one member, offered to everyone (the server decides): make or unmake an
// admin by that member's role, mute, remove. Each choice closes the sheet first.
Popup {
    id: sheet

    property themeData theme: AppTheme.current
    // A row of the member model: userId, label, canPromote, canDemote.
    property var member: ({})

    signal adminRequested(string userId, bool isAdmin)
    signal muteRequested(string userId)
    signal removeRequested(string userId)

    function openFor(row) {
        member = row
        open()
    }

    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    height: Math.min(content.implicitHeight + 32, parent ? parent.height * 0.8 : 0)
    modal: true
    padding: 0
    Material.theme: theme.materialTheme
    Material.accent: theme.primary

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent.height; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent.height; duration: 150; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        color: sheet.theme.surface
        radius: 16
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        id: content
        spacing: 0
        Label {
            objectName: "memberOptionsTitle"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 20
            text: sheet.member.label !== undefined ? sheet.member.label : ""
            color: sheet.theme.onSurface
            font.pixelSize: 17
            font.bold: true
            elide: Text.ElideRight
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: sheet.theme.outline
            opacity: 0.3
        }
        GroupSettingsRow {
            objectName: "promoteOption"
            theme: sheet.theme
            visible: sheet.member.canPromote === true
            text: "设为管理员"
            glyph: "\ue9e0"
            glyphColor: "#1890FF"
            onClicked: {
                sheet.close()
                sheet.adminRequested(sheet.member.userId, true)
            }
        }
        GroupSettingsRow {
            objectName: "demoteOption"
            theme: sheet.theme
            visible: sheet.member.canDemote === true
            text: "取消管理员"
            glyph: "\ue9d4"
            glyphColor: "#9E9E9E"
            onClicked: {
                sheet.close()
                sheet.adminRequested(sheet.member.userId, false)
            }
        }
        GroupSettingsRow {
            objectName: "muteOption"
            theme: sheet.theme
            text: "禁言"
            titleColor: "#FF9500"
            glyph: "\ue02b"
            glyphColor: "#FF9500"
            onClicked: {
                sheet.close()
                sheet.muteRequested(sheet.member.userId)
            }
        }
        GroupSettingsRow {
            objectName: "removeOption"
            theme: sheet.theme
            text: "踢出群聊"
            titleColor: "#FA5151"
            glyph: "\uef66"
            glyphColor: "#FA5151"
            onClicked: {
                sheet.close()
                sheet.removeRequested(sheet.member.userId)
            }
        }
    }
}
