import QtQuick
import Corvella
import QtQuick.Controls

// A panel that slides up from the bottom edge with a drag handle; dragging it down past a
// third of its height, or clicking outside, closes it. Put the sheet's content inside.
Popup {
    id: sheet

    default property alias content: body.data

    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height + drag.dragged : 0
    width: parent ? parent.width : 0
    height: Math.min(body.childrenRect.height + handleArea.height + 24,
                     parent ? parent.height * 0.8 : 0)
    modal: true
    padding: 0

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent.height; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent.height; duration: 150; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        color: DarkPalette.panel
        radius: 16
        // Only the top corners are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Item {
        Item {
            id: handleArea
            width: parent.width
            height: 28
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 4
                radius: 2
                color: DarkPalette.hint
            }
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real dragged: 0
                onTranslationChanged: if (active) dragged = Math.max(0, translation.y)
                onActiveChanged: {
                    if (!active) {
                        if (dragged > sheet.height / 3) {
                            sheet.close()
                        }
                        dragged = 0
                    }
                }
            }
        }
        Item {
            id: body
            anchors.top: handleArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
        }
    }
}
