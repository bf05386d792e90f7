import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvella

// The composer at the bottom of the chat: image and file buttons, the text field (1 to 4
// lines, Enter starts a new line), and at the right end the send button while there is text,
// else a microphone that does nothing. The text itself belongs to the chat screen.
Rectangle {
    id: bar

    // The composer text, kept in step with the chat screen's state.
    property string text
    // Trimmed text is not empty (decided by the screen's state).
    property bool hasText: false

    signal textEdited(string text)
    signal send()
    signal pickImage()
    signal pickFile()
    // Every change of the text, cursor or selection; one call per change.
    signal typing()

    implicitHeight: layout.implicitHeight + 16
    color: DarkPalette.panel

    // A faint shadow along the top edge.
    Rectangle {
        anchors.bottom: parent.top
        width: parent.width
        height: 3
        gradient: Gradient {
            GradientStop { position: 0; color: "#00000000" }
            GradientStop { position: 1; color: "#40000000" }
        }
    }

    function notifyTyping() { bar.typing() }
    function changed() { Qt.callLater(bar.notifyTyping) }

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 4
        anchors.rightMargin: 8
        spacing: 0

        ToolButton {
            objectName: "pickImageButton"
            Layout.alignment: Qt.AlignBottom
            contentItem: MaterialIcon { glyph: "\ue3f4"; color: DarkPalette.secondaryText } // image
            onClicked: bar.pickImage()
        }
        ToolButton {
            objectName: "pickFileButton"
            Layout.alignment: Qt.AlignBottom
            contentItem: MaterialIcon { glyph: "\ue226"; color: DarkPalette.secondaryText } // attach_file
            onClicked: bar.pickFile()
        }

        Rectangle {
            id: fieldBox
            Layout.fillWidth: true
            Layout.preferredHeight: scroller.height + 8
            Layout.alignment: Qt.AlignVCenter
            radius: 24
            color: DarkPalette.field

            FontMetrics { id: metrics; font: field.font }

            ScrollView {
                id: scroller
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                // Grows with the text up to four lines, then scrolls inside.
                readonly property real maxHeight: Math.ceil(metrics.lineSpacing * 4) + field.topPadding + field.bottomPadding
                height: Math.min(field.implicitHeight, maxHeight)
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                TextArea {
                    id: field
                    objectName: "composerField"
                    placeholderText: "输入消息..."
                    placeholderTextColor: DarkPalette.hint
                    color: DarkPalette.text
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 15
                    topPadding: 6
                    bottomPadding: 6
                    leftPadding: 0
                    rightPadding: 0
                    background: null
                    text: bar.text
                    onTextChanged: {
                        if (text !== bar.text)
                            bar.textEdited(text)
                        bar.changed()
                    }
                    onCursorPositionChanged: bar.changed()
                    onSelectionStartChanged: bar.changed()
                    onSelectionEndChanged: bar.changed()
                }
            }
        }

        Item { Layout.preferredWidth: 6 }

        Item {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            Layout.alignment: Qt.AlignBottom

            ToolButton {
                objectName: "sendButton"
                anchors.fill: parent
                enabled: bar.hasText
                visible: opacity > 0
                opacity: bar.hasText ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
                contentItem: MaterialIcon { glyph: "\ue163"; color: DarkPalette.accent } // send
                onClicked: bar.send()
            }
            ToolButton {
                objectName: "micButton"
                anchors.fill: parent
                enabled: !bar.hasText
                visible: opacity > 0
                opacity: bar.hasText ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 200 } }
                // Voice messages do not exist: the button has no action.
                contentItem: MaterialIcon { glyph: "\ue029"; color: DarkPalette.secondaryText } // mic
            }
        }
    }
}
