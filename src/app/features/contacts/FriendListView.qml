import QtQuick
import Corvella
import QtQuick.Controls
import QtQuick.Controls.Material

// The scrolling friends list with pull-to-refresh: dragging the top of the list down past
// the threshold and letting go asks for a reload.
ListView {
    id: list

    signal refreshRequested()
    readonly property real threshold: 64
    readonly property bool armed: list.contentY < list.originY - threshold

    clip: true
    spacing: 10
    bottomMargin: 12
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: ScrollBar {}

    onDragEnded: if (armed) refreshRequested()

    // Grows into view while pulled; the list reloads in place, so nothing spins afterwards.
    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, -(list.contentY - list.originY)) / 2 - height / 2
        width: 28
        height: 28
        visible: list.contentY < list.originY - 8
        running: visible && list.armed
        opacity: Math.min(1, (list.originY - list.contentY) / list.threshold)
    }
}
