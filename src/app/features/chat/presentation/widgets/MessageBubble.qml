import QtQuick
import QtQuick.Controls
import Corvella

// One message of the chat list: an optional time label, the avatar, the sender's name on other
// people's messages, the bubble, and the read mark on the user's own ones. A long press (or a
// right click) anywhere on the message row asks for the message menu; the label does not.
Column {
    id: bubble

    property bool isMine: false
    property string bodyText // the recall notice once recalled
    property string messageType: "text"
    property bool isRecalled: false
    property bool isRead: false
    property string senderName
    property string avatarName // senderName, else senderId
    property string avatarImage
    property string imageSource
    property bool showTime: false
    property string timeLabel

    signal longPressed()

    readonly property real avatarSize: 36
    readonly property real sideMargin: 16
    // Room for the bubble beside the avatar, the read mark and the gaps.
    readonly property real maxBubbleWidth: Math.max(80, width - 2 * sideMargin - avatarSize - 8 - 28 - 48)

    spacing: 0

    Label {
        objectName: "timeLabel"
        visible: bubble.showTime
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 10
        bottomPadding: 6
        text: bubble.timeLabel
        font.pixelSize: 12
        color: DarkPalette.hint
    }

    Item {
        id: row
        width: bubble.width
        height: Math.max(avatar.height, messageColumn.height) + 12

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressAndHold: bubble.longPressed()
            onClicked: (mouse) => { if (mouse.button === Qt.RightButton) bubble.longPressed() }
        }

        Rectangle {
            id: avatar
            y: 6
            x: bubble.isMine ? row.width - bubble.sideMargin - width : bubble.sideMargin
            width: bubble.avatarSize
            height: width
            radius: width / 2
            color: bubble.isMine ? DarkPalette.accent : "#64B5F6"
            clip: true
            Text {
                anchors.centerIn: parent
                visible: avatarPicture.status !== Image.Ready
                text: AvatarInitials.letterOf(bubble.avatarName)
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Image {
                id: avatarPicture
                anchors.fill: parent
                source: bubble.avatarImage
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
        }

        Column {
            id: messageColumn
            y: 6
            spacing: 4
            x: bubble.isMine ? avatar.x - 8 - width : avatar.x + avatar.width + 8

            Label {
                visible: !bubble.isMine
                text: bubble.senderName
                font.pixelSize: 12
                font.weight: Font.Medium
                color: DarkPalette.secondaryText
            }

            Row {
                spacing: 4
                layoutDirection: bubble.isMine ? Qt.RightToLeft : Qt.LeftToRight

                Rectangle {
                    id: body
                    readonly property color fill: bubble.isMine ? DarkPalette.accent : "white"
                    width: contentLoader.width + 28
                    height: contentLoader.height + 20
                    radius: 16
                    color: fill

                    // A faint shadow under the bubble.
                    Rectangle {
                        z: -1
                        anchors.fill: parent
                        anchors.topMargin: 1
                        anchors.bottomMargin: -1
                        radius: parent.radius
                        color: "#33000000"
                    }
                    // The corner on the avatar's side is the sharp one.
                    Rectangle {
                        width: 16
                        height: 16
                        radius: 4
                        color: body.fill
                        anchors.top: parent.top
                        anchors.left: bubble.isMine ? undefined : parent.left
                        anchors.right: bubble.isMine ? parent.right : undefined
                    }

                    Loader {
                        id: contentLoader
                        x: 14
                        y: 10
                        sourceComponent: bubble.messageType === "image" ? imageContent : textContent
                    }
                }

                MaterialIcon {
                    objectName: "readMark"
                    visible: bubble.isMine
                    anchors.bottom: body.bottom
                    glyph: bubble.isRead ? "\ue877" : "\ue876" // done_all / done
                    size: 14
                    color: bubble.isRead ? "#42A5F5" : DarkPalette.hint
                }
            }
        }
    }

    Component {
        id: textContent
        Text {
            objectName: "messageText"
            width: Math.min(implicitWidth, bubble.maxBubbleWidth)
            wrapMode: Text.Wrap
            text: bubble.bodyText
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.italic: bubble.isRecalled
            color: bubble.isMine ? "white" : "#1A1A1A"
        }
    }

    Component {
        id: imageContent
        Rectangle {
            width: picture.status === Image.Ready ? picture.width : 48
            height: picture.status === Image.Ready ? picture.height : 48
            radius: 8
            clip: true
            color: "transparent"
            Image {
                id: picture
                source: bubble.imageSource
                width: Math.min(240, bubble.maxBubbleWidth)
                height: status === Image.Ready && implicitWidth > 0
                        ? width * implicitHeight / implicitWidth : 0
                sourceSize.width: 480
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                visible: status === Image.Ready
            }
            MaterialIcon {
                anchors.centerIn: parent
                visible: picture.status === Image.Error || picture.status === Image.Null
                glyph: "\ue3ad" // broken_image
                size: 40
                color: bubble.isMine ? "white" : "#757575"
            }
        }
    }
}
