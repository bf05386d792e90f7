import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// The new-chat menu: one-to-one or group chat, each closing the sheet first.
BottomSheet {
    id: sheet

    signal singleChatChosen()
    signal groupChatChosen()

    ColumnLayout {
        width: parent.width
        spacing: 0

        Repeater {
            model: [
                { name: "singleChatEntry", label: "发起单聊", glyph: "\ue7fe" },
                { name: "groupChatEntry", label: "发起群聊", glyph: "\ue7f0" }
            ]
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: modelData.name
                Layout.fillWidth: true
                implicitHeight: 64
                leftPadding: 24
                rightPadding: 24
                contentItem: RowLayout {
                    spacing: 16
                    Rectangle {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        radius: 10
                        color: Qt.rgba(DarkPalette.accent.r, DarkPalette.accent.g,
                                       DarkPalette.accent.b, 0.15)
                        MaterialIcon {
                            anchors.centerIn: parent
                            glyph: modelData.glyph
                            size: 24
                            color: DarkPalette.accent
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.label
                        color: DarkPalette.text
                        font.pixelSize: 16
                    }
                }
                onClicked: {
                    sheet.close()
                    if (index === 0) {
                        sheet.singleChatChosen()
                    } else {
                        sheet.groupChatChosen()
                    }
                }
            }
        }
    }
}
