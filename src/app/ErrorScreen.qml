import QtQuick
import QtQuick.Controls

// Shown for a location that no route matches.
Page {
    id: page
    property string error: ""

    Label {
        anchors.centerIn: parent
        text: "页面不存在: " + page.error
    }
}
