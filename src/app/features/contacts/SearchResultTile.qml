import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Layouts

// One user found: initial on light blue, name and phone, and "添加".
ItemDelegate {
    id: tile

    required property int index
    required property string name
    required property string letter
    required property string phone
    signal addClicked()

    readonly property var theme: AppTheme.current

    height: 72
    hoverEnabled: false

    contentItem: RowLayout {
        spacing: 16

        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: "#BBDEFB"
            Text {
                anchors.centerIn: parent
                text: tile.letter
                color: "#0D47A1"
                font.pixelSize: 18
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.name
                color: tile.theme.onSurface
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: tile.phone
                color: tile.theme.onSurfaceVariant
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }
        Button {
            id: addButton
            objectName: "addButton"
            Layout.minimumWidth: 64
            Layout.preferredHeight: 36
            text: "添加"
            topInset: 0
            bottomInset: 0
            onClicked: tile.addClicked()
            contentItem: Text {
                text: addButton.text
                color: "white"
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 8
                color: addButton.down ? Qt.darker("#07C160", 1.2) : "#07C160"
            }
        }
    }
}
