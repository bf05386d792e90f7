import QtQuick
import Corvella
import QtQuick.Layouts

// "新的朋友": the way to the friend requests, with the number of waiting ones (not capped).
Rectangle {
    id: tile

    property int pendingCount: 0
    signal clicked()

    implicitHeight: 74
    radius: 14
    color: DarkPalette.panel

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            radius: 14
            color: DarkPalette.accent
            MaterialIcon { anchors.centerIn: parent; glyph: "\ue7fb"; size: 28 }

            Rectangle {
                objectName: "pendingBadge"
                visible: tile.pendingCount > 0
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.rightMargin: -6
                anchors.topMargin: -6
                height: 20
                width: Math.max(20, badgeText.implicitWidth + 10)
                radius: 10
                color: DarkPalette.danger
                Text {
                    id: badgeText
                    objectName: "pendingBadgeText"
                    anchors.centerIn: parent
                    text: tile.pendingCount
                    color: DarkPalette.text
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: "新的朋友"
                color: DarkPalette.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "pendingLine"
                Layout.fillWidth: true
                text: tile.pendingCount < 1 ? "查看好友请求" : "有" + tile.pendingCount + "条好友请求"
                color: tile.pendingCount < 1 ? DarkPalette.secondaryText : DarkPalette.accent
                font.pixelSize: 13
            }
        }

        MaterialIcon { glyph: "\ue5cc"; color: DarkPalette.hint; size: 24 }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked()
    }
}
