import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The main screen after login: three pages built together and kept alive (switching never
// reloads one or loses its scroll position), and the bottom bar that switches between them.
Page {
    id: screen

    property int currentTab: 0

    Material.theme: Material.Dark
    Material.accent: DarkPalette.accent
    background: Rectangle { color: DarkPalette.page }

    StackLayout {
        id: pages
        anchors.fill: parent
        currentIndex: screen.currentTab

        ConversationListScreen { objectName: "conversationsPage" }
        ContactsScreen { objectName: "contactsPage" }
        ProfileScreen { objectName: "profilePage" }
    }

    footer: Item {
        implicitHeight: 64

        // Soft shadow cast upwards (black 30 %, 2 up, blur 10). Qt 6.4 has no shadow effect,
        // so a gradient approximates the blurred edge: half strength at the bar's top edge,
        // fading out over the blur radius plus the offset.
        Rectangle {
            anchors.bottom: bar.top
            anchors.left: bar.left
            anchors.right: bar.right
            height: 12
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.15) }
            }
        }

        Rectangle {
            id: bar
            anchors.fill: parent
            color: DarkPalette.panel

            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: [
                        { label: "消息", outlined: "\ue0cb", filled: "\ue0ca" },
                        { label: "联系人", outlined: "\ue7fc", filled: "\ue7fb" },
                        { label: "我", outlined: "\ue7ff", filled: "\ue7fd" }
                    ]
                    delegate: Item {
                        id: item
                        required property var modelData
                        required property int index
                        readonly property bool selected: screen.currentTab === index
                        readonly property color tint: selected ? DarkPalette.accent : DarkPalette.hint

                        objectName: "tab" + index
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        Column {
                            anchors.centerIn: parent
                            spacing: 2
                            MaterialIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                glyph: item.selected ? item.modelData.filled : item.modelData.outlined
                                size: 26
                                color: item.tint
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: item.modelData.label
                                color: item.tint
                                font.pixelSize: 11
                                font.weight: item.selected ? Font.DemiBold : Font.Normal
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: screen.currentTab = item.index
                        }
                    }
                }
            }
        }
    }
}
